// vexel-message-box: the player's message box on an X display, a program of
// its own that the player starts and waits for. Only this process talks to
// the display for the box, so whatever becomes of the display, nothing of
// the game runs here (a copy of the game forked to show a box ran the game's
// exit handlers in the copy, and could hang for ever in them).
//
// usage: vexel-message-box --parent PID --display NAME --over WINDOW
//            --screen X Y WIDTH HEIGHT --title TEXT --message TEXT
//            --default N -- BUTTON...
// The box opens centred over the window WINDOW and inside the screen
// rectangle, takes the keyboard focus, and ends when a button is clicked
// (Return, Space, Escape and a window manager's close press button N). It is
// never larger than the screen rectangle: what does not fit is cut, marked. One line on
// standard output says how it ended:
//   "answer I"      button I was pressed (status 0)
//   "error REASON"  the box could not be shown (status 1)
//   "lost REASON"   the display or the window went away (status 3)
// Texts are UTF-8, drawn with the X core fonts (xfonts-base).
#include "PlatformDependent/Linux/MessageBoxPlacement.h"
#include "PlatformDependent/Linux/MessageBoxProgram/TextWrap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The X library keeps its resource database and locale tables for the life
// of the process: what it holds at exit is no leak of ours.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace
{
    const char* gDisplayName = "";

    void Say(const char* what, const std::string& text)
    {
        std::printf("%s %s\n", what, text.c_str());
        std::fflush(stdout);
    }

    // The display went away: said, and the box is over. Nothing here needs
    // tidying (the server drops a lost client's windows).
    int OnIOError(Display*)
    {
        Say("lost", std::string("the connection to the X display ") + gDisplayName + " was lost");
        _exit(3);
    }

    // Requests about the game's window may name a window that has gone:
    // expected, and answered by the box's own fallbacks.
    int gLastError = 0;
    int OnError(Display*, XErrorEvent* event)
    {
        gLastError = event->error_code;
        return 0;
    }

    // UTF-8 to code points; a byte that is not part of a valid sequence
    // stands for itself (Latin-1), so no text is lost to a bad byte.
    std::u32string Decode(const std::string& text)
    {
        std::u32string out;
        size_t i = 0;
        while (i < text.size())
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const int extra = c >= 0xf0 && c < 0xf8 ? 3 : c >= 0xe0 && c < 0xf0 ? 2 : c >= 0xc0 && c < 0xe0 ? 1 : 0;
            char32_t code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0f : extra == 1 ? c & 0x1f : c;
            bool valid = (c < 0x80 || extra > 0) && i + size_t(extra) < text.size();
            for (int k = 1; valid && k <= extra; ++k)
            {
                const unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
                valid = (next & 0xc0) == 0x80;
                code = (code << 6) | (next & 0x3f);
            }
            if (!valid)
            {
                out.push_back(c);
                ++i;
                continue;
            }
            out.push_back(code);
            i += size_t(extra) + 1;
        }
        return out;
    }

    // A core font and how to draw code points in it: a font of two-byte
    // cells (ISO 10646) takes most of them; a one-byte font takes Latin-1
    // and shows others as "?".
    struct Font
    {
        XFontStruct* font = nullptr;
        bool wide = false;
        mutable std::unordered_map<char32_t, int> widths;

        bool Load(Display* display, const char* const* names)
        {
            for (const char* const* name = names; *name != nullptr; ++name)
                if ((font = XLoadQueryFont(display, *name)) != nullptr)
                {
                    wide = font->min_byte1 != 0 || font->max_byte1 != 0;
                    return true;
                }
            return false;
        }
        std::vector<XChar2b> Wide(const std::u32string& text) const
        {
            std::vector<XChar2b> out;
            for (char32_t c : text)
            {
                const char32_t shown = c > 0xffff ? U'?' : c;
                out.push_back({static_cast<unsigned char>(shown >> 8), static_cast<unsigned char>(shown & 0xff)});
            }
            return out;
        }
        std::string Narrow(const std::u32string& text) const
        {
            std::string out;
            for (char32_t c : text)
                out.push_back(c > 0xff ? '?' : static_cast<char>(c));
            return out;
        }
        // A core font has no kerning: a text's width is its characters'
        // widths added up, each measured once.
        int Width(char32_t c) const
        {
            const auto known = widths.find(c);
            if (known != widths.end())
                return known->second;
            int width = 0;
            if (wide)
            {
                const std::vector<XChar2b> cell = Wide(std::u32string(1, c));
                width = XTextWidth16(font, cell.data(), 1);
            }
            else
            {
                const std::string byte = Narrow(std::u32string(1, c));
                width = XTextWidth(font, byte.data(), 1);
            }
            widths.emplace(c, width);
            return width;
        }
        int Width(const std::u32string& text) const
        {
            long total = 0;
            for (char32_t c : text)
                total += Width(c);
            return int(std::min<long>(total, 1L << 30));
        }
        // The mark of a text cut short.
        std::u32string Ellipsis() const { return wide ? U"\u2026" : U"..."; }
        // The longest start of `text` no wider than `width`, marked as cut
        // when it is not the whole.
        std::u32string Fit(const std::u32string& text, int width) const
        {
            if (Width(text) <= width)
                return text;
            const std::u32string mark = Ellipsis();
            const int room = width - Width(mark);
            size_t length = 0;
            for (int used = 0; length < text.size() && used + Width(text[length]) <= room; ++length)
                used += Width(text[length]);
            return text.substr(0, length) + mark;
        }
        void Draw(Display* display, Window window, GC gc, int x, int y, const std::u32string& text) const
        {
            XSetFont(display, gc, font->fid);
            if (wide)
            {
                const std::vector<XChar2b> cells = Wide(text);
                XDrawString16(display, window, gc, x, y, cells.data(), int(cells.size()));
            }
            else
            {
                const std::string bytes = Narrow(text);
                XDrawString(display, window, gc, x, y, bytes.data(), int(bytes.size()));
            }
        }
        int Height() const { return font->ascent + font->descent; }
    };

    unsigned long Colour(Display* display, unsigned short red, unsigned short green, unsigned short blue, unsigned long fallback)
    {
        XColor colour = {};
        colour.red = static_cast<unsigned short>(red * 257);
        colour.green = static_cast<unsigned short>(green * 257);
        colour.blue = static_cast<unsigned short>(blue * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        return XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &colour) ? colour.pixel : fallback;
    }

    struct Options
    {
        pid_t parent = 0;
        std::string display;
        Window over = 0;
        MessageBoxRect screen;
        std::string title;
        std::string message;
        int defaultIndex = 0;
        std::vector<std::string> buttons;
    };

    bool ReadOptions(int argc, char** argv, Options& o)
    {
        bool hasScreen = false;
        for (int i = 1; i < argc; ++i)
        {
            const std::string option = argv[i];
            auto value = [&](int k) { return i + k < argc ? std::string(argv[i + k]) : std::string(); };
            if (option == "--parent" && i + 1 < argc)
                o.parent = pid_t(std::atol(argv[++i]));
            else if (option == "--display" && i + 1 < argc)
                o.display = argv[++i];
            else if (option == "--over" && i + 1 < argc)
                o.over = Window(std::strtoul(argv[++i], nullptr, 0));
            else if (option == "--screen" && i + 4 < argc)
            {
                o.screen = {std::atoi(value(1).c_str()), std::atoi(value(2).c_str()), std::atoi(value(3).c_str()), std::atoi(value(4).c_str())};
                hasScreen = o.screen.width > 0 && o.screen.height > 0;
                i += 4;
            }
            else if (option == "--title" && i + 1 < argc)
                o.title = argv[++i];
            else if (option == "--message" && i + 1 < argc)
                o.message = argv[++i];
            else if (option == "--default" && i + 1 < argc)
                o.defaultIndex = std::atoi(argv[++i]);
            else if (option == "--")
            {
                for (++i; i < argc; ++i)
                    o.buttons.push_back(argv[i]);
            }
            else
                return false;
        }
        if (o.buttons.empty())
            return false;
        if (o.defaultIndex < 0 || o.defaultIndex >= int(o.buttons.size()))
            o.defaultIndex = 0;
        if (!hasScreen)
            o.screen = {};
        return true;
    }

    struct Button
    {
        std::u32string text;
        int x = 0, y = 0, width = 0, height = 0;
        bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    };

    class Box
    {
    public:
        Box(Display* display, const Options& o) : m_Display(display), m_Options(o) {}

        // The box's answer (an index), or -1 with `why` when it cannot be
        // shown.
        int Run(std::string& why)
        {
            static const char* const kRegular[] = {"-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1",
                                                   "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1", "fixed", nullptr};
            static const char* const kBold[] = {"-misc-fixed-bold-r-normal--13-*-*-*-*-*-iso10646-1", nullptr};
            if (!m_Text.Load(m_Display, kRegular))
            {
                why = "no X core font to draw the box with (the xfonts-base package has them)";
                return -1;
            }
            if (!m_Bold.Load(m_Display, kBold))
                m_Bold = m_Text;
            Layout();
            Open();
            return Loop();
        }

    private:
        Display* m_Display;
        const Options& m_Options;
        Font m_Text, m_Bold;
        std::u32string m_Title;
        std::vector<std::u32string> m_Lines;
        std::vector<Button> m_Buttons;
        int m_Width = 0, m_Height = 0;
        Window m_Window = 0;
        GC m_GC = nullptr;
        int m_Pressed = -1;
        unsigned long m_Background = 0, m_Ink = 0, m_Face = 0, m_Edge = 0, m_Down = 0;

        static constexpr int kPad = 14;
        static constexpr int kGap = 10;

        // Never larger than the screen: a title or a label too wide is cut
        // with a mark, and so is a message too long for the screen's height
        // (its last line shown marked), so that the buttons are always on
        // the screen.
        void Layout()
        {
            const Screen* screen = DefaultScreenOfDisplay(m_Display);
            const int screenWidth = m_Options.screen.width > 0 ? m_Options.screen.width : WidthOfScreen(screen);
            const int screenHeight = m_Options.screen.height > 0 ? m_Options.screen.height : HeightOfScreen(screen);
            const int textWidth = std::max(120, std::min(460, screenWidth - 2 * kPad));
            // The widest the box's contents may be.
            const int room = std::max(120, screenWidth - 2 * kPad);
            m_Title = m_Bold.Fit(Decode(m_Options.title), room);
            m_Lines = WrapText(Decode(m_Options.message), [this](char32_t c) { return m_Text.Width(c); }, textWidth);
            const int lineHeight = m_Text.Height() + 2;
            const int buttonHeight = m_Text.Height() + 12;
            const int fixed = kPad + (m_Title.empty() ? 0 : m_Bold.Height() + 8) + 14 + buttonHeight + kPad;
            const size_t fits = size_t(std::max(1, (screenHeight - fixed) / lineHeight));
            if (m_Lines.size() > fits)
            {
                m_Lines.resize(fits);
                // The last line shown ends with the mark.
                std::u32string& last = m_Lines.back();
                const std::u32string mark = m_Text.Ellipsis();
                int lastWidth = m_Text.Width(last);
                while (!last.empty() && lastWidth + m_Text.Width(mark) > textWidth)
                {
                    lastWidth -= m_Text.Width(last.back());
                    last.pop_back();
                }
                last += mark;
            }
            int width = m_Bold.Width(m_Title);
            for (const std::u32string& line : m_Lines)
                width = std::max(width, m_Text.Width(line));
            const int count = int(m_Options.buttons.size());
            // Each button its label's width, unless the row would not fit:
            // then each an equal share of it.
            const int share = std::max(24, (room - kGap * (count - 1)) / std::max(count, 1));
            int row = 0;
            for (const std::string& label : m_Options.buttons)
            {
                Button button;
                button.text = Decode(label);
                row += std::max(72, m_Text.Width(button.text) + 28);
            }
            row += kGap * (count - 1);
            const bool shared = row > room;
            row = 0;
            for (const std::string& label : m_Options.buttons)
            {
                Button button;
                button.text = Decode(label);
                button.width = shared ? share : std::max(72, m_Text.Width(button.text) + 28);
                button.text = m_Text.Fit(button.text, button.width - 8);
                button.height = buttonHeight;
                row += (m_Buttons.empty() ? 0 : kGap) + button.width;
                m_Buttons.push_back(button);
            }
            m_Width = std::min(std::max({220, width, row}) + 2 * kPad, std::max(screenWidth, 220));
            int y = kPad;
            if (!m_Title.empty())
                y += m_Bold.Height() + 8;
            y += int(m_Lines.size()) * lineHeight + 14;
            int x = std::max(0, (m_Width - row) / 2);
            for (Button& button : m_Buttons)
            {
                button.x = x;
                button.y = y;
                x += button.width + kGap;
            }
            m_Height = y + buttonHeight + kPad;
        }

        // Made where it belongs, then mapped: it is never seen anywhere else.
        void Open()
        {
            const int screenNumber = DefaultScreen(m_Display);
            const Window root = RootWindow(m_Display, screenNumber);
            MessageBoxRect screen = m_Options.screen;
            if (screen.width <= 0 || screen.height <= 0)
                screen = {0, 0, DisplayWidth(m_Display, screenNumber), DisplayHeight(m_Display, screenNumber)};
            MessageBoxRect window = {screen.x, screen.y, screen.width, screen.height};
            XWindowAttributes attributes;
            Window child = 0;
            gLastError = 0;
            if (m_Options.over != 0 && XGetWindowAttributes(m_Display, m_Options.over, &attributes) &&
                XTranslateCoordinates(m_Display, m_Options.over, root, 0, 0, &window.x, &window.y, &child) && gLastError == 0)
            {
                window.width = attributes.width;
                window.height = attributes.height;
                // Told when the game's window goes: the box then ends.
                XSelectInput(m_Display, m_Options.over, StructureNotifyMask);
            }
            const MessageBoxRect placed = PlaceMessageBox(window, m_Width, m_Height, screen);

            m_Background = Colour(m_Display, 0xe4, 0xe4, 0xe4, WhitePixel(m_Display, screenNumber));
            m_Ink = Colour(m_Display, 0x10, 0x10, 0x10, BlackPixel(m_Display, screenNumber));
            m_Face = Colour(m_Display, 0xf6, 0xf6, 0xf6, WhitePixel(m_Display, screenNumber));
            m_Edge = Colour(m_Display, 0x55, 0x55, 0x55, BlackPixel(m_Display, screenNumber));
            m_Down = Colour(m_Display, 0xb8, 0xb8, 0xb8, BlackPixel(m_Display, screenNumber));
            // No border of the server's: the box's size is all of it.
            m_Window = XCreateSimpleWindow(m_Display, root, placed.x, placed.y, unsigned(m_Width), unsigned(m_Height), 0, m_Edge,
                                           m_Background);

            // What a window manager reads: the title (UTF-8 and plain), a
            // dialog that belongs to the game's window, of a fixed size at
            // the place the program chose, that takes the keyboard, and that
            // asks to be closed rather than killed.
            XStoreName(m_Display, m_Window, m_Options.title.c_str());
            const Atom utf8 = XInternAtom(m_Display, "UTF8_STRING", False);
            XChangeProperty(m_Display, m_Window, XInternAtom(m_Display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_Options.title.data()), int(m_Options.title.size()));
            if (m_Options.over != 0)
                XSetTransientForHint(m_Display, m_Window, m_Options.over);
            const Atom dialog = XInternAtom(m_Display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
            XChangeProperty(m_Display, m_Window, XInternAtom(m_Display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&dialog), 1);
            XSizeHints* size = XAllocSizeHints();
            size->flags = USPosition | PPosition | PMinSize | PMaxSize;
            size->x = placed.x;
            size->y = placed.y;
            size->min_width = size->max_width = m_Width;
            size->min_height = size->max_height = m_Height;
            XSetWMNormalHints(m_Display, m_Window, size);
            XFree(size);
            XWMHints* hints = XAllocWMHints();
            hints->flags = InputHint | StateHint;
            hints->input = True;
            hints->initial_state = NormalState;
            XSetWMHints(m_Display, m_Window, hints);
            XFree(hints);
            XClassHint* names = XAllocClassHint();
            names->res_name = const_cast<char*>("vexel-message-box");
            names->res_class = const_cast<char*>("VexelMessageBox");
            XSetClassHint(m_Display, m_Window, names);
            XFree(names);
            Atom close = XInternAtom(m_Display, "WM_DELETE_WINDOW", False);
            XSetWMProtocols(m_Display, m_Window, &close, 1);

            XSelectInput(m_Display, m_Window,
                         ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
            m_GC = XCreateGC(m_Display, m_Window, 0, nullptr);
            XMapRaised(m_Display, m_Window);
            XFlush(m_Display);
        }

        void Draw()
        {
            XSetForeground(m_Display, m_GC, m_Background);
            XFillRectangle(m_Display, m_Window, m_GC, 0, 0, unsigned(m_Width), unsigned(m_Height));
            XSetForeground(m_Display, m_GC, m_Edge);
            XDrawRectangle(m_Display, m_Window, m_GC, 0, 0, unsigned(m_Width - 1), unsigned(m_Height - 1));
            XSetForeground(m_Display, m_GC, m_Ink);
            int y = kPad;
            if (!m_Title.empty())
            {
                m_Bold.Draw(m_Display, m_Window, m_GC, kPad, y + m_Bold.font->ascent, m_Title);
                y += m_Bold.Height() + 8;
            }
            for (const std::u32string& line : m_Lines)
            {
                m_Text.Draw(m_Display, m_Window, m_GC, kPad, y + m_Text.font->ascent, line);
                y += m_Text.Height() + 2;
            }
            for (size_t i = 0; i < m_Buttons.size(); ++i)
            {
                const Button& b = m_Buttons[i];
                XSetForeground(m_Display, m_GC, int(i) == m_Pressed ? m_Down : m_Face);
                XFillRectangle(m_Display, m_Window, m_GC, b.x, b.y, unsigned(b.width), unsigned(b.height));
                XSetForeground(m_Display, m_GC, m_Edge);
                XDrawRectangle(m_Display, m_Window, m_GC, b.x, b.y, unsigned(b.width - 1), unsigned(b.height - 1));
                // The button the keys press is marked.
                if (int(i) == m_Options.defaultIndex)
                    XDrawRectangle(m_Display, m_Window, m_GC, b.x + 1, b.y + 1, unsigned(b.width - 3), unsigned(b.height - 3));
                XSetForeground(m_Display, m_GC, m_Ink);
                const int textWidth = m_Text.Width(b.text);
                m_Text.Draw(m_Display, m_Window, m_GC, b.x + (b.width - textWidth) / 2,
                            b.y + (b.height - m_Text.Height()) / 2 + m_Text.font->ascent, b.text);
            }
            XFlush(m_Display);
        }

        int ButtonAt(int x, int y) const
        {
            for (size_t i = 0; i < m_Buttons.size(); ++i)
                if (m_Buttons[i].Contains(x, y))
                    return int(i);
            return -1;
        }

        // Until a button is pressed; -2 when the game's window went away.
        int Loop()
        {
            const Atom protocols = XInternAtom(m_Display, "WM_PROTOCOLS", False);
            const Atom close = XInternAtom(m_Display, "WM_DELETE_WINDOW", False);
            for (;;)
            {
                XEvent event;
                XNextEvent(m_Display, &event);
                if (event.xany.window == m_Options.over && m_Options.over != 0)
                {
                    if (event.type == DestroyNotify)
                        return -2;
                    continue;
                }
                switch (event.type)
                {
                case Expose:
                    if (event.xexpose.count == 0)
                        Draw();
                    break;
                case MapNotify:
                    // On a display without a window manager nobody gives a
                    // new window the keyboard: the box takes it.
                    gLastError = 0;
                    XSetInputFocus(m_Display, m_Window, RevertToParent, CurrentTime);
                    break;
                case KeyPress:
                {
                    const KeySym key = XLookupKeysym(&event.xkey, 0);
                    // No key answers with another button than the default:
                    // a question's other button may delete or overwrite.
                    if (key == XK_Escape || key == XK_Return || key == XK_KP_Enter || key == XK_space)
                        return m_Options.defaultIndex;
                    break;
                }
                case ButtonPress:
                    if (event.xbutton.button == Button1)
                    {
                        m_Pressed = ButtonAt(event.xbutton.x, event.xbutton.y);
                        Draw();
                    }
                    break;
                case ButtonRelease:
                    if (event.xbutton.button == Button1 && m_Pressed >= 0)
                    {
                        const int released = ButtonAt(event.xbutton.x, event.xbutton.y);
                        const int pressed = m_Pressed;
                        m_Pressed = -1;
                        if (released == pressed)
                            return pressed;
                        Draw();
                    }
                    break;
                case ClientMessage:
                    if (event.xclient.message_type == protocols && Atom(event.xclient.data.l[0]) == close)
                        return m_Options.defaultIndex;
                    break;
                default:
                    break;
                }
            }
        }
    };
}

int main(int argc, char** argv)
{
    // Ends with the player, whatever ends it (a SIGKILL included): a box
    // nobody waits for is never left on the screen.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A terminal's Ctrl-\ reaches the whole group: it ends nothing of the
    // game's (its runtime prints its threads' stacks and plays on), so it
    // ends no box of it either, which would answer the box unasked. The game
    // starts the box with it blocked: one that came before this is dropped.
    signal(SIGQUIT, SIG_IGN);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);
    Options options;
    if (!ReadOptions(argc, argv, options))
    {
        Say("error", "usage: vexel-message-box --parent PID --display NAME --over WINDOW --screen X Y W H --title TEXT "
                     "--message TEXT --default N -- BUTTON...");
        return 1;
    }
    if (options.parent != 0 && getppid() != options.parent)
        return 1;
    gDisplayName = options.display.c_str();
    XSetIOErrorHandler(OnIOError);
    XSetErrorHandler(OnError);
    Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
    if (display == nullptr)
    {
        Say("error", "cannot open the X display " + options.display);
        return 1;
    }
    Box box(display, options);
    std::string why;
    const int answer = box.Run(why);
    if (answer == -1)
    {
        Say("error", why);
        XCloseDisplay(display);
        return 1;
    }
    if (answer == -2)
    {
        Say("lost", "the window the box stood over was destroyed");
        XCloseDisplay(display);
        return 3;
    }
    Say("answer", std::to_string(answer));
    XCloseDisplay(display);
    return 0;
}
