#include "PlatformDependent/Linux/DeviceQueries.h"
#include "PlatformDependent/Linux/GLContext.h"
#include "PlatformDependent/Linux/InputEvents.h"
#include "PlatformDependent/Linux/MessageBox.h"
#include "PlatformDependent/Linux/WindowEvents.h"
#include "PlatformDependent/Linux/XConnections.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Threads/StartThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <poll.h>
#include <dirent.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The player's window back end, run on SDL's offscreen video driver so it
// needs no display.
TEST(WindowContextTest, OpensAGLES1WindowAndPresents)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!CreateWindowGLContext(32, 32, "test"))
    {
        // CI always has the driver (it needs no display): there, a window
        // that cannot be made is a failure, not a reason to skip.
        if (std::getenv("CI") != nullptr)
            FAIL() << "SDL's offscreen driver could not make a GL ES 1.1 window";
        GTEST_SKIP() << "no GL ES 1.1 window context on this machine";
    }
    EXPECT_EQ(GetGLContextKind(), kGLContextWindow);
    EXPECT_EQ(GetGLContextWidth(), 32);
    GfxDevice* device = CreateGfxDevice();
    SetGfxDevice(device);
    device->SetViewport(0, 0, 32, 32);
    const float color[4] = { 0.0F, 1.0F, 0.0F, 1.0F };
    device->Clear(kGfxClearColor, color, 1.0F, 0);
    std::vector<uint8_t> pixels(4);
    device->ReadPixels(16, 16, 1, 1, pixels.data());
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[0], 0);
    device->PresentFrame();
    EXPECT_EQ(SwapWindowBuffers(), kSwapPresented);
    // A window whose context is not current cannot present: the host is
    // told, rather than the frame quietly dropped.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
    EXPECT_EQ(SwapWindowBuffers(), kSwapRefused);
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0);
    EXPECT_EQ(SwapWindowBuffers(), kSwapPresented);
    SetGfxDevice(nullptr);
    delete device;
    DestroyGLContext();
    EXPECT_EQ(GetGLContextKind(), kGLContextNone);
    EXPECT_EQ(SwapWindowBuffers(), kSwapNoWindow);
}

TEST(WindowContextTest, GraphicsWindowFallsBackToHeadless)
{
    setenv("VEXEL_HEADLESS", "1", 1);
    SetGraphicsWindowRequest(16, 8, false);
    ASSERT_TRUE(InitializeGfxDevice());
    EXPECT_EQ(GetGLContextKind(), kGLContextHeadless);
    EXPECT_EQ(GetGLContextWidth(), 16);
    EXPECT_EQ(GetGLContextHeight(), 8);
    EXPECT_NE(GetScreenFramebuffer(), 0u);
    GfxDevice* device = GetGfxDevicePtr();
    ASSERT_NE(device, nullptr);
    device->PresentFrame(); // headless: the frame stays for read-back
    SetGfxDevice(nullptr);
    delete device;
    DestroyGLContext();
    unsetenv("VEXEL_HEADLESS");
}

TEST(WindowContextTest, InvalidHeadlessSizeIsRefused)
{
    EXPECT_FALSE(CreateHeadlessGLContext(0, 10));
    EXPECT_EQ(GetGLContextKind(), kGLContextNone);
}

namespace
{
// An Xvfb of the test's own (as tests/Support/start_xvfb.sh starts one, and
// with -noreset for the reason given there): it picks a free display number
// and writes it once it is ready.
class OwnDisplay
{
public:
    // `secondScreen`: the size of a second screen ("320x240x24"), if any.
    // Xvfb can miss a SIGTERM that comes between its look for one and its
    // wait for clients, and then sleeps for good with none to wake it (a
    // suite's test waited 20 minutes): it is asked again until it goes, and
    // killed after 5 s (a server a test left stopped, too).
    static void EndServer(pid_t pid)
    {
        for (int ask = 0; ask < 25; ++ask)
        {
            kill(pid, SIGTERM);
            for (int look = 0; look < 20; ++look)
            {
                if (waitpid(pid, nullptr, WNOHANG) != 0)
                    return;
                usleep(10000);
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    explicit OwnDisplay(bool sharedMemory, const char* firstScreen = "640x480x24", const char* secondScreen = nullptr)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            std::vector<const char*> args = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", firstScreen, "-nolisten", "tcp", "-noreset" };
            if (secondScreen != nullptr)
            {
                args.push_back("-screen");
                args.push_back("1");
                args.push_back(secondScreen);
            }
            if (!sharedMemory)
            {
                args.push_back("-extension");
                args.push_back("MIT-SHM");
            }
            args.push_back(nullptr);
            freopen("/dev/null", "w", stderr);
            execvp("Xvfb", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        ssize_t n = 0;
        while (got < sizeof number - 1 && (n = read(fds[0], number + got, sizeof number - 1 - got)) > 0)
        {
            got += size_t(n);
            if (number[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        if (got > 0 && number[0] >= '0' && number[0] <= '9')
            m_Name = ":" + std::string(number, number + std::strspn(number, "0123456789"));
        if (!m_Name.empty())
        {
            setenv("DISPLAY", m_Name.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
    }
    ~OwnDisplay()
    {
        if (m_Pid > 0)
            EndServer(m_Pid);
        // A server a test killed leaves its socket's file behind: its number
        // would be taken for good. Removed only while nobody serves it.
        if (!m_Name.empty())
        {
            const std::string path = "/tmp/.X11-unix/X" + m_Name.substr(1);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
            const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED)
                unlink(path.c_str());
            if (probe >= 0)
                close(probe);
        }
        unsetenv("DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    const std::string& Name() const { return m_Name; }
    pid_t Pid() const { return m_Pid; }

private:
    pid_t m_Pid = -1;
    std::string m_Name;
};

SDL_Window* OnlyWindow()
{
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

// Red everywhere, green in the bottom-left quarter (the GL's rows run from
// the bottom), blue in one pixel at the GL's (1, 1).
void DrawQuarters(int width, int height)
{
    GLESFunctions& gl = GetRealGLESFunctions();
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, GetScreenFramebuffer());
    gl.glViewport(0, 0, width, height);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glClearColor(1, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(0, 0, width / 2, height / 2);
    gl.glClearColor(0, 1, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glScissor(1, 1, 1, 1);
    gl.glClearColor(0, 0, 1, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_SCISSOR_TEST);
}

// The window's pixels as the X server holds them, read on a connection of
// the test's own; the put is the player's, answered on its own connection,
// so the window is read until it shows a frame (10 s at most).
std::vector<unsigned long> WindowPixels(Window window, int width, int height, unsigned long untilAt00)
{
    std::vector<unsigned long> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return pixels;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
    {
        XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (image != nullptr)
        {
            pixels.clear();
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
            XDestroyImage(image);
            if (pixels[0] == untilAt00)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    return pixels;
}
}

// On an X11 display with shared-memory images the window is drawn offscreen
// and each swap puts the frame into it: the window shows the frame upright,
// in its colours, to the pixel.
TEST(WindowContextTest, X11WindowShowsTheFrameThroughSharedMemory)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    const int width = 40, height = 30;
    ASSERT_TRUE(CreateWindowGLContext(width, height, "test"));
    EXPECT_EQ(GetGLContextKind(), kGLContextWindow);
    EXPECT_TRUE(IsWindowDrawnOffscreen());
    EXPECT_EQ(GetScreenFramebuffer(), 0u);
    EXPECT_EQ(GetGLContextWidth(), width);
    EXPECT_EQ(GetGLContextHeight(), height);
    SDL_Window* sdlWindow = OnlyWindow();
    ASSERT_NE(sdlWindow, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));

    // Frames in turn through both images: the last one shows.
    for (int frame = 0; frame < 3; ++frame)
    {
        DrawQuarters(width, height);
        ASSERT_EQ(SwapWindowBuffers(), kSwapPresented);
    }
    const std::vector<unsigned long> pixels = WindowPixels(info.info.x11.window, width, height, 0xff0000);
    ASSERT_EQ(pixels.size(), size_t(width * height));
    EXPECT_EQ(pixels[0], 0xff0000ul);                                                 // top left
    EXPECT_EQ(pixels[size_t(width - 1)], 0xff0000ul);                                 // top right
    EXPECT_EQ(pixels[size_t((height - 1) * width)], 0x00ff00ul);                       // bottom left
    EXPECT_EQ(pixels[size_t((height / 2) * width + width / 2 - 1)], 0x00ff00ul);      // the quarter's inner corner
    EXPECT_EQ(pixels[size_t((height / 2 - 1) * width + width / 2 - 1)], 0xff0000ul);  // the row above it
    EXPECT_EQ(pixels[size_t((height / 2) * width + width / 2)], 0xff0000ul);          // the column beside it
    EXPECT_EQ(pixels[size_t((height - 2) * width + 1)], 0x0000fful);                  // the GL's (1, 1)

    DestroyGLContext();
    EXPECT_EQ(GetGLContextKind(), kGLContextNone);
    EXPECT_FALSE(IsWindowDrawnOffscreen());
    EXPECT_EQ(SwapWindowBuffers(), kSwapNoWindow);
}

// A window is centred on the screen (640x480 here). A size the screen cannot
// hold opens at the largest of the same shape that fits, said in one line
// naming both sizes: taller or wider than the screen it ran off its bottom
// or right edge, out of reach, with nothing said. Both kinds of window.
TEST(WindowContextTest, AWindowLargerThanTheScreenOpensAtTheLargestOfItsShapeThatFits)
{
    struct Case
    {
        int width, height, openWidth, openHeight, x, y;
    };
    const Case cases[] = {
        {40, 30, 40, 30, 300, 225},     // fits: as asked, centred
        {640, 480, 640, 480, 0, 0},     // the screen's own size: as asked
        {640, 960, 320, 480, 160, 0},   // taller: the height decides
        {800, 200, 640, 160, 0, 160},   // wider: the width decides
        {1280, 1200, 512, 480, 64, 0},  // both, the height more
        {1600, 900, 640, 360, 0, 60},   // both, the width more
    };
    for (const bool sharedMemory : {true, false})
    {
        OwnDisplay display(sharedMemory);
        ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (sharedMemory ? " shared" : " GL"));
            FILE* console = tmpfile();
            ASSERT_NE(console, nullptr);
            SetLogConsoleStreams(console, console);
            const bool made = CreateWindowGLContext(c.width, c.height, "test");
            SetLogConsoleStreams(nullptr, nullptr);
            std::string said;
            rewind(console);
            char line[512];
            while (fgets(line, sizeof line, console) != nullptr)
                if (std::strstr(line, "shown through") == nullptr) // the GL window's own line
                    said += line;
            fclose(console);
            ASSERT_TRUE(made);
            ASSERT_EQ(IsWindowDrawnOffscreen(), sharedMemory) << "not the kind of window the case is for";
            SDL_Window* window = OnlyWindow();
            ASSERT_NE(window, nullptr);
            int x = -1, y = -1, width = 0, height = 0;
            SDL_GetWindowPosition(window, &x, &y);
            SDL_GetWindowSize(window, &width, &height);
            EXPECT_EQ(width, c.openWidth);
            EXPECT_EQ(height, c.openHeight);
            EXPECT_EQ(GetGLContextWidth(), c.openWidth);
            EXPECT_EQ(GetGLContextHeight(), c.openHeight);
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            if (c.openWidth == c.width && c.openHeight == c.height)
                EXPECT_EQ(said, "");
            else
                EXPECT_EQ(said, "Window: " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                    " is larger than the screen (640x480 usable): the window opens at " +
                                    std::to_string(c.openWidth) + "x" + std::to_string(c.openHeight) + ", the same shape\n");
            DestroyGLContext();
        }
    }
}

// A display without shared-memory images: the window's own GL surface is
// drawn and swapped, as before, and one console line says why.
TEST(WindowContextTest, X11WithoutSharedMemorySwapsTheGLWindow)
{
    OwnDisplay display(false);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    FILE* console = tmpfile();
    ASSERT_NE(console, nullptr);
    SetLogConsoleStreams(console, console);
    const bool made = CreateWindowGLContext(40, 30, "test");
    SetLogConsoleStreams(nullptr, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetGLContextKind(), kGLContextWindow);
    EXPECT_FALSE(IsWindowDrawnOffscreen());
    DrawQuarters(40, 30);
    std::vector<uint8_t> pixel(4);
    GetRealGLESFunctions().glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(SwapWindowBuffers(), kSwapPresented);
    DestroyGLContext();

    std::string text;
    rewind(console);
    char line[512];
    int lines = 0;
    while (fgets(line, sizeof line, console) != nullptr)
    {
        text += line;
        ++lines;
    }
    fclose(console);
    EXPECT_EQ(lines, 1) << text;
    EXPECT_EQ(text, "Window: frames are shown through the GL window's swap (the display has no shared-memory images (MIT-SHM))\n");
}

namespace
{
// A display that drops its first connection and passes every later one on
// to a real server: a server that is there but failed one start. With
// `cutAt`, the first connection is passed on until the client sends a
// request naming it (an extension's name), then dropped: a server lost
// after the connection was made; an empty `cutAt` passes every connection
// on. It counts the times a connection came when every earlier one had
// been closed by the client: the server left with none of the program's.
class FlakyDisplay
{
public:
    explicit FlakyDisplay(const std::string& real, const char* cutAt = nullptr)
    {
        const std::string realPath = "/tmp/.X11-unix/X" + real.substr(1);
        for (int number = 900; number < 1000 && m_Name.empty(); ++number)
        {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = AbstractAddress(number);
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), AddressLength(number)) == 0 && listen(fd, 8) == 0)
            {
                m_Listen = fd;
                m_Name = ":" + std::to_string(number);
            }
            else
                close(fd);
        }
        if (m_Listen >= 0)
            m_Accept = std::thread([this, realPath, cutAt] { AcceptLoop(realPath, cutAt); });
    }
    ~FlakyDisplay()
    {
        if (m_Listen >= 0)
        {
            shutdown(m_Listen, SHUT_RDWR);
            m_Accept.join();
            close(m_Listen);
        }
        // A connection the program still holds is ended under it.
        for (const int client : m_Clients)
            shutdown(client, SHUT_RDWR);
        for (std::thread& relay : m_Relays)
            relay.join();
        for (const int client : m_Clients)
            close(client);
    }
    const std::string& Name() const { return m_Name; }
    int Connections() const { return m_Connections; }
    int TimesLeftWithNone() const { return m_LeftWithNone; }

private:
    static sockaddr_un AbstractAddress(int number)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(address.sun_path + 1, path.c_str(), path.size());
        return address;
    }
    static socklen_t AddressLength(int number)
    {
        return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::strlen("/tmp/.X11-unix/X") + std::to_string(number).size());
    }
    void AcceptLoop(const std::string& realPath, const char* cutAt)
    {
        for (;;)
        {
            const int client = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const bool first = m_Connections++ == 0;
            if (first && cutAt == nullptr)
            {
                close(client);
                continue;
            }
            // The client closed its end before it connected again: the
            // kernel says so on the earlier sockets at once, however late
            // their relays look.
            bool anyOpen = false;
            for (const int earlier : m_Clients)
            {
                pollfd end = {earlier, POLLRDHUP, 0};
                anyOpen = anyOpen || (poll(&end, 1, 0) == 0);
            }
            if (!m_Clients.empty() && !anyOpen)
                ++m_LeftWithNone;
            m_Clients.push_back(client);
            const std::string cut = first ? cutAt : "";
            m_Relays.emplace_back([client, realPath, cut] { Relay(client, realPath, cut); });
        }
    }
    static void Relay(int client, const std::string& realPath, const std::string& cutAt)
    {
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, realPath.c_str(), realPath.size());
        if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buffer[65536];
            bool open = true;
            while (open && poll(ends, 2, -1) > 0)
                for (int i = 0; i < 2 && open; ++i)
                {
                    if (ends[i].revents == 0)
                        continue;
                    const ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
                    open = got > 0 && !(i == 0 && !cutAt.empty() && std::string(buffer, size_t(got)).find(cutAt) != std::string::npos);
                    for (ssize_t sent = 0; open && sent < got;)
                    {
                        // An end already closed is the relay's end, not a
                        // SIGPIPE that ends the test program.
                        const ssize_t n = send(ends[1 - i].fd, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
                        open = n > 0;
                        sent += n > 0 ? n : 0;
                    }
                }
        }
        close(server);
        // Closed with the display, so that its number is not another
        // connection's while the earlier ones are looked at.
        shutdown(client, SHUT_RDWR);
    }

    int m_Listen = -1;
    std::string m_Name;
    std::atomic<int> m_Connections{0};
    std::atomic<int> m_LeftWithNone{0};
    std::vector<int> m_Clients;
    std::thread m_Accept;
    std::vector<std::thread> m_Relays;
};
}

// The search's connection stays until the window's is made: on a server
// with no other client (a bare Xvfb, CI, a kiosk) its close was the server's
// last client going, and the server reset under the window's start (up to
// 5.5 s on a busy machine, given up as silent). With a driver named or not,
// on the shared-memory path and the GL window's own.
TEST(WindowContextTest, ThePlayerNeverLeavesTheServerWithoutAConnectionFromSearchToWindow)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    OwnDisplay noShm(false);
    ASSERT_FALSE(noShm.Name().empty());
    for (const OwnDisplay* server : {&display, &noShm})
        for (const char* asked : {"", "x11"})
        {
            const std::string what = std::string(server == &display ? "shared images" : "the GL window's swap") + ", SDL_VIDEODRIVER=" + asked;
            FlakyDisplay relay(server->Name(), "");
            ASSERT_FALSE(relay.Name().empty());
            setenv("DISPLAY", relay.Name().c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            if (*asked)
                setenv("SDL_VIDEODRIVER", asked, 1);
            else
                unsetenv("SDL_VIDEODRIVER");
            std::string why;
            ASSERT_TRUE(FindWindowDisplay(why)) << what << ": " << why;
            ASSERT_GE(relay.Connections(), 1) << what << ": the search did not go through the relay";
            ASSERT_TRUE(CreateWindowGLContext(64, 48, "Vexel")) << what;
            EXPECT_EQ(server == &display, IsWindowDrawnOffscreen()) << what << ": not the path the case is for";
            EXPECT_EQ(relay.TimesLeftWithNone(), 0) << what << ": the server was left without a connection of the player's";
            DestroyGLContext();
        }
    unsetenv("SDL_VIDEODRIVER");
}

// A display server that is there may fail one start (the one-in-fifty
// "no display server answers" while it ran): one more try opens it, in the
// player's own search and with a driver asked for by name.
TEST(WindowContextTest, ADisplayThatFailsOnceIsTriedAgain)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    for (const char* asked : {"", "x11"})
    {
        FlakyDisplay flaky(display.Name());
        ASSERT_FALSE(flaky.Name().empty());
        setenv("DISPLAY", flaky.Name().c_str(), 1);
        if (*asked)
            setenv("SDL_VIDEODRIVER", asked, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        std::string why;
        EXPECT_TRUE(FindWindowDisplay(why)) << "SDL_VIDEODRIVER=" << asked << ": " << why;
        EXPECT_GE(flaky.Connections(), 2);
        // The start the search keeps for the window, let go.
        DestroyGLContext();
    }
}

// A display lost once its connection was made is no failed start to try
// again: SDL's video start went on from the loss (replies that never came)
// and crashed in the input extension's library, in the search for a display
// and in the window's own start alike. The process ends there, saying so.
TEST(WindowContextTest, ADisplayLostAfterItsConnectionWasMadeEndsTheProcessSayingSo)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    unsetenv("SDL_VIDEODRIVER");
    const std::function<void()> starts[] = {[] {
                                                std::string why;
                                                FindWindowDisplay(why);
                                            },
                                            [] { CreateWindowGLContext(64, 48, "Vexel"); }};
    // The X library's open asks for the keyboard extension once the server
    // has set the connection up (a loss there ended the process at once
    // with status 1 and nothing said); SDL asks for the input extension
    // once the open returned.
    for (const char* cutAt : {"XKEYBOARD", "XInputExtension"})
        for (const std::function<void()>& start : starts)
        {
            FlakyDisplay lost(display.Name(), cutAt);
            ASSERT_FALSE(lost.Name().empty());
            setenv("DISPLAY", lost.Name().c_str(), 1);
            EXPECT_EXIT(
                {
                    start();
                    _exit(0);
                },
                ::testing::ExitedWithCode(1), "the window is gone \\(the connection to the X display :9[0-9]+ was lost\\)")
                << "dropped at " << cutAt;
        }
}

// Once the X host has opened (or tried) a display, a write on a connection
// the other end dropped fails with EPIPE: a server that closes a connection
// before the X library's next write (a display failing a start, a server
// killed mid-frame) used to end the program with SIGPIPE, saying nothing.
TEST(WindowContextTest, AConnectionTheServerDroppedFailsItsWritesInsteadOfEndingTheProgram)
{
    EXPECT_EXIT(
        {
            Display* none = XOpenDisplay(":999999");
            if (none != nullptr)
                XCloseDisplay(none);
            int ends[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
                _exit(2);
            close(ends[1]);
            const char byte = 0;
            const ssize_t wrote = write(ends[0], &byte, 1);
            _exit(wrote < 0 && errno == EPIPE ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The same for the window's own start, a connection of its own after the
// search (a sanitizer run on a loaded machine once ended there: "cannot
// start SDL video: x11 not available").
TEST(WindowContextTest, AWindowWhoseDisplayFailsOnceIsTriedAgain)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    FlakyDisplay flaky(display.Name());
    ASSERT_FALSE(flaky.Name().empty());
    setenv("DISPLAY", flaky.Name().c_str(), 1);
    EXPECT_TRUE(CreateWindowGLContext(64, 48, "Vexel"));
    EXPECT_GE(flaky.Connections(), 2);
    DestroyGLContext();
}

// With no server at all the answer says so, in SDL's words and the
// system's.
TEST(WindowContextTest, ADisplayNobodyServesIsRefusedWithTheReasons)
{
    int number = 990;
    while (number < 1000 && access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
        ++number;
    const std::string name = ":" + std::to_string(number);
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::string why;
    EXPECT_FALSE(FindWindowDisplay(why));
    EXPECT_EQ(why.rfind("no display server answers at DISPLAY=" + name + " (", 0), 0u) << why;
    EXPECT_NE(why.find("its socket: " + std::string(std::strerror(ENOENT)) + ")"), std::string::npos) << why;
    unsetenv("DISPLAY");
}

// A DISPLAY from the environment is measured before it is copied: a name
// too long for a socket's address ended the search on a stack overflow.
TEST(WindowContextTest, DisplayNamesOfAnyLengthAreRefusedWithAReason)
{
    const std::string digits(200, '7');
    for (const std::string& name : {":" + digits, "unix:" + digits + digits, ":" + std::string(120, '1') + ".0",
                                    ":" + std::string(101, '9')})
    {
        setenv("DISPLAY", name.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::string why;
        EXPECT_FALSE(FindWindowDisplay(why)) << name;
        EXPECT_EQ(why.rfind("no display server answers at DISPLAY=" + name + " (", 0), 0u) << why;
    }
    unsetenv("DISPLAY");
}

namespace
{
// A display whose socket accepts connections and never says a word.
class SilentDisplay
{
public:
    SilentDisplay()
    {
        for (int number = 900; number < 1000 && m_Name.empty(); ++number)
        {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, path.c_str(), path.size());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0 &&
                listen(fd, 8) == 0)
            {
                m_Listen = fd;
                m_Name = ":" + std::to_string(number);
            }
            else
                close(fd);
        }
    }
    ~SilentDisplay()
    {
        if (m_Listen >= 0)
            close(m_Listen);
    }
    const std::string& Name() const { return m_Name; }

private:
    int m_Listen = -1;
    std::string m_Name;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
}

// A display server that takes the connection and never answers (a stopped
// one, a socket nobody serves) is given up after the time-out, once, with
// the reason; a signal meanwhile ends the wait at once. The search used to
// wait for ever, deaf to Ctrl-C.
TEST(WindowContextTest, ADisplayThatNeverAnswersIsGivenUp)
{
    SilentDisplay silent;
    ASSERT_FALSE(silent.Name().empty());
    OwnDisplay stopped(true);
    ASSERT_FALSE(stopped.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_EQ(0, kill(stopped.Pid(), SIGSTOP));
    struct Case
    {
        const char* what;
        std::string display;
        bool signal;
        // How long the wait had gone on before its connection was made (a
        // slow start of the display's libraries on a busy machine).
        double before = 0.0;
    } cases[] = {{"a socket that never answers", silent.Name(), false},
                 {"a stopped server", stopped.Name(), false},
                 {"a signal while a stopped server is waited on", stopped.Name(), true},
                 {"a signal during a slow start, before a silent socket is connected", silent.Name(), true, 1.2}};
    for (const Case& c : cases)
    {
        setenv("DISPLAY", c.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::thread signaller;
        if (c.signal)
            signaller = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EndXServerWaitsForSignal();
            });
        std::optional<XServerWait> slowStart;
        if (c.before > 0.0)
        {
            slowStart.emplace();
            std::this_thread::sleep_for(std::chrono::duration<double>(c.before));
        }
        const auto start = std::chrono::steady_clock::now();
        std::string why;
        EXPECT_FALSE(FindWindowDisplay(why)) << c.what;
        const double took = SecondsSince(start);
        slowStart.reset();
        if (signaller.joinable())
            signaller.join();
        ClearXServerWaitSignal();
        if (c.signal)
        {
            EXPECT_LT(took, 3.0) << c.what;
            // The server is given its second after the signal, counted from
            // the connection: the start before it was not its silence.
            if (c.before > 0.0)
            {
                EXPECT_GE(took, 1.0) << c.what << ": cut before the server had a second of silence: " << why;
            }
            EXPECT_NE(why.find("a signal came while the X display " + c.display + " was not answering"), std::string::npos) << why;
        }
        else
        {
            EXPECT_GE(took, kXServerAnswerSeconds) << c.what;
            EXPECT_LT(took, kXServerAnswerSeconds + 3.0) << c.what << ": given up once, not tried again";
            EXPECT_EQ(why, "no display server answers at DISPLAY=" + c.display + " (the X display " + c.display + " did not answer within 5 s)")
                << c.what;
        }
    }
    kill(stopped.Pid(), SIGCONT);
    unsetenv("DISPLAY");
}

namespace
{
// The waits' clock in a test: the steady clock, plus the time the program
// was "busy" between its waits, run ten times faster while stretched.
std::atomic<double> gBusySeconds{0.0};
std::atomic<double> gStretchedFrom{0.0};
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double BusyClock()
{
    const double now = SteadySeconds(), from = gStretchedFrom.load();
    return now + gBusySeconds.load() + (from > 0.0 ? (now - from) * 9.0 : 0.0);
}
}

// Only the time spent waiting on the server since it last spoke is its
// silence. The program's own work between its waits (loading the GL driver,
// seconds on a busy machine) counted too, so a live server whose next reply
// took longer than one slice was given up as "did not answer within 5 s".
// A server that says nothing is still given up, however the wait is cut
// into short polls and whatever the program does between them.
TEST(WindowContextTest, OnlyTheServersOwnSilenceCounts)
{
    OwnDisplay server(true);
    ASSERT_FALSE(server.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    gBusySeconds = 0.0;
    gStretchedFrom = 0.0;
    // A client held throughout: a server whose last client leaves starts
    // afresh, and refuses the next for a moment.
    Display* keeper = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(keeper, nullptr);
    SetXServerWaitClock(BusyClock);
    struct Case
    {
        const char* what;
        bool roundTripFirst;
        bool inScope;
    } cases[] = {{"busy before the first round trip of a wait", false, true},
                 {"busy between two round trips of a wait", true, true},
                 {"busy between two round trips, no wait of our own", true, false}};
    for (const Case& c : cases)
    {
        ForgetXWindowLoss();
        Display* display = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(display, nullptr) << c.what;
        const int cutsBefore = XServerWaitsCut();
        {
            std::optional<XServerWait> wait;
            if (c.inScope)
                wait.emplace();
            if (c.roundTripFirst)
                XSync(display, False);
            gBusySeconds = gBusySeconds + 2 * kXServerAnswerSeconds;
            // The reply is slower than one slice of the wait.
            ASSERT_EQ(0, kill(server.Pid(), SIGSTOP));
            std::thread resume([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(server.Pid(), SIGCONT);
            });
            XSync(display, False);
            resume.join();
        }
        std::string why;
        EXPECT_EQ(cutsBefore, XServerWaitsCut(&why)) << c.what << ": " << why;
        EXPECT_FALSE(XWindowWasLost(why)) << c.what << ": " << why;
        XCloseDisplay(display);
    }

    // A stopped server polled in short slices, the program busy between
    // them: cut once the slices add up to the time-out, and only then.
    ForgetXWindowLoss();
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    const int cutsBefore = XServerWaitsCut();
    ASSERT_EQ(0, kill(server.Pid(), SIGSTOP));
    int polls = 0;
    {
        XServerWait wait;
        gStretchedFrom = SteadySeconds();
        for (; polls < 400 && XServerWaitsCut() == cutsBefore; ++polls)
        {
            pollfd readable = {ConnectionNumber(display), POLLIN, 0};
            poll(&readable, 1, 10);
            gBusySeconds = gBusySeconds + 2 * kXServerAnswerSeconds;
        }
    }
    gStretchedFrom = 0.0;
    kill(server.Pid(), SIGCONT);
    std::string why;
    EXPECT_EQ(cutsBefore + 1, XServerWaitsCut(&why)) << "a stopped server polled in slices was never given up";
    EXPECT_GE(polls, 3) << "given up for the time the program was busy between its polls";
    EXPECT_EQ(why, "the X display " + server.Name() + " did not answer within 5 s");
    XCloseDisplay(display);
    XCloseDisplay(keeper);
    SetXServerWaitClock(nullptr);
    ForgetXWindowLoss();
}

namespace
{
// A display whose socket takes no connection: a listening socket at its
// name (the socket's file, or the abstract name the X library tries first)
// whose queue of connections is full, as a hung server's is.
class FullDisplay
{
public:
    explicit FullDisplay(bool abstract)
    {
        for (int number = 900; number < 1000 && m_Name.empty(); ++number)
        {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(path.c_str(), F_OK) == 0)
                continue;
            // The abstract name must be no one's either: the X library would
            // take a server there first.
            const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un abstractAddress = Address(path, true);
            const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&abstractAddress), Length(path, true)) == 0;
            close(probe);
            if (!free)
                continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = Address(path, abstract);
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), Length(path, abstract)) != 0 || listen(fd, 0) != 0)
            {
                close(fd);
                continue;
            }
            m_Listen = fd;
            m_Name = ":" + std::to_string(number);
            if (!abstract)
                m_File = path;
            m_Full = Fill(address, Length(path, abstract), m_Waiting);
        }
    }
    ~FullDisplay()
    {
        for (const int c : m_Waiting)
            close(c);
        if (m_Listen >= 0)
            close(m_Listen);
        if (!m_File.empty())
            unlink(m_File.c_str());
    }
    const std::string& Name() const { return m_Name; }
    bool Full() const { return m_Full; }

    static sockaddr_un Address(const std::string& path, bool abstract)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
        return address;
    }
    static socklen_t Length(const std::string& path, bool abstract)
    {
        return socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    }
    // Connections made until the queue takes no more (a connect that would
    // wait is refused with EAGAIN): whether it came to that.
    static bool Fill(const sockaddr_un& address, socklen_t length, std::vector<int>& waiting)
    {
        for (int i = 0; i < 100000; ++i)
        {
            const int c = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (c < 0)
                return false;
            if (connect(c, reinterpret_cast<const sockaddr*>(&address), length) != 0)
            {
                const int error = errno;
                close(c);
                return error == EAGAIN;
            }
            waiting.push_back(c);
        }
        return false;
    }

private:
    int m_Listen = -1;
    std::string m_Name;
    std::string m_File;
    bool m_Full = false;
    std::vector<int> m_Waiting;
};

// FindWindowDisplay on `display` in a child process (a wait that never
// ends would hold the test for good), a signal noted after `signalAfter`
// seconds (negative: none): whether it ended within `limit` seconds, what
// it said, and how long it took.
struct SearchOutcome
{
    bool ended = false;
    bool found = true;
    double took = 0.0;
    std::string why;
};
SearchOutcome SearchInAChild(const std::string& display, double signalAfter, double limit)
{
    SearchOutcome outcome;
    int said[2];
    if (pipe(said) != 0)
        return outcome;
    const pid_t child = fork();
    if (child == 0)
    {
        close(said[0]);
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        std::thread signaller;
        if (signalAfter >= 0.0)
            signaller = std::thread([signalAfter] {
                std::this_thread::sleep_for(std::chrono::duration<double>(signalAfter));
                EndXServerWaitsForSignal();
            });
        const auto start = std::chrono::steady_clock::now();
        std::string why;
        const bool found = FindWindowDisplay(why);
        const std::string line = std::string(found ? "1 " : "0 ") + std::to_string(SecondsSince(start)) + " " + why;
        if (write(said[1], line.c_str(), line.size()) < 0)
            _exit(3);
        _exit(0);
    }
    close(said[1]);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0 && SecondsSince(start) < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (SecondsSince(start) >= limit)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        close(said[0]);
        return outcome;
    }
    char text[512] = {};
    const ssize_t got = read(said[0], text, sizeof text - 1);
    close(said[0]);
    const std::string line(text, size_t(std::max<ssize_t>(got, 0)));
    outcome.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && line.size() > 2;
    if (!outcome.ended)
        return outcome;
    outcome.found = line[0] == '1';
    const size_t space = line.find(' ', 2);
    outcome.took = std::atof(line.c_str() + 2);
    outcome.why = space != std::string::npos ? line.substr(space + 1) : std::string();
    return outcome;
}
}

// A local server that does not take the connection (hung, or stopped with
// the queues of its socket's file and its abstract name full; a bare socket
// whose queue is full) is given up after the time-out like one that takes
// it and says nothing, and a signal ends the wait at once. The connect
// itself waited for good, deaf to SIGTERM and Ctrl-C, saying nothing.
TEST(WindowContextTest, ALocalServerThatTakesNoConnectionIsGivenUp)
{
    FullDisplay file(false);
    ASSERT_FALSE(file.Name().empty());
    ASSERT_TRUE(file.Full()) << "the socket's queue could not be filled";
    FullDisplay abstract(true);
    ASSERT_FALSE(abstract.Name().empty());
    ASSERT_TRUE(abstract.Full()) << "the abstract socket's queue could not be filled";
    OwnDisplay stopped(true);
    ASSERT_FALSE(stopped.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_EQ(0, kill(stopped.Pid(), SIGSTOP));
    // Running again before it is ended, whatever the test found.
    struct Continue
    {
        pid_t pid;
        ~Continue() { kill(pid, SIGCONT); }
    } continueIt{stopped.Pid()};
    // Its own queues, a stopped server's, filled as a hung one's are.
    const std::string stoppedPath = "/tmp/.X11-unix/X" + stopped.Name().substr(1);
    std::vector<int> waiting;
    rlimit files = {};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlimit before = files;
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const bool stoppedFull =
        FullDisplay::Fill(FullDisplay::Address(stoppedPath, true), FullDisplay::Length(stoppedPath, true), waiting) &&
        FullDisplay::Fill(FullDisplay::Address(stoppedPath, false), FullDisplay::Length(stoppedPath, false), waiting);
    struct Case
    {
        const char* what;
        std::string display;
        bool signal;
    } cases[] = {{"a socket's file whose queue is full", file.Name(), false},
                 {"an abstract socket whose queue is full, a signal", abstract.Name(), true},
                 {"a stopped server with both queues full, a signal", stopped.Name(), true}};
    for (const Case& c : cases)
    {
        if (c.display == stopped.Name() && !stoppedFull)
        {
            ADD_FAILURE() << c.what << ": its queues could not be filled (" << waiting.size() << " connections)";
            continue;
        }
        const SearchOutcome outcome = SearchInAChild(c.display, c.signal ? 0.3 : -1.0, 20.0);
        if (!outcome.ended)
        {
            ADD_FAILURE() << c.what << ": still waiting 20 s on, in its connect";
            continue;
        }
        EXPECT_FALSE(outcome.found) << c.what;
        if (c.signal)
        {
            EXPECT_LT(outcome.took, 3.0) << c.what;
            EXPECT_NE(outcome.why.find("a signal came while the X display " + c.display + " was not answering"), std::string::npos)
                << c.what << ": " << outcome.why;
        }
        else
        {
            EXPECT_GE(outcome.took, kXServerAnswerSeconds) << c.what;
            EXPECT_LT(outcome.took, kXServerAnswerSeconds + 3.0) << c.what << ": given up once, not tried again";
            EXPECT_EQ(outcome.why, "no display server answers at DISPLAY=" + c.display + " (the X display " + c.display +
                                       " did not answer within 5 s)")
                << c.what;
        }
    }
    for (const int w : waiting)
        close(w);
    setrlimit(RLIMIT_NOFILE, &before);
}

// Only the time the program itself runs counts as its server's silence.
// The program and its server stopped together while it waits on it (a job
// such as `xvfb-run vexel-player` stopped with Ctrl-Z and brought back, a
// session frozen and thawed), the program continued before its server: a
// server that comes back within the time-out after the program's continue
// (a moment, 2 s) answers, and nothing is cut (the stop was counted as
// silence, and the wait cut at once); one that comes back later (7 s) is a
// server that stopped answering, cut as any other 5 s after the program's
// continue. The program stopped alone while its server is silent: the
// server gets the rest of the time-out once the program runs again, not
// nothing.
TEST(WindowContextTest, OnlyTheTimeTheProgramRunsCountsAsSilence)
{
    constexpr double kStop = kXServerAnswerSeconds + 0.3;
    constexpr double kBeforeTheStop = 0.3;
    struct Case
    {
        const char* what;
        // When the server runs again after the program's continue (< 0: at
        // the end), and whether it answers the wait then.
        double serverBackAfter;
        bool answered;
    } cases[] = {{"stopped with its server, continued a moment before it", 0.03, true},
                 {"stopped alone while its server is silent", -1.0, false},
                 {"stopped with its server, continued 2 s before it", 2.0, true},
                 {"stopped with its server, continued 7 s before it", kXServerAnswerSeconds + 2.0, false}};
    constexpr int kRuns = int(sizeof cases / sizeof cases[0]);
    struct Running
    {
        std::unique_ptr<OwnDisplay> server;
        pid_t child = -1;
        int said = -1;
        int go = -1;
        double waitedAfterContinued = 0.0;
        bool serverContinued = false;
        int status = 0;
        std::string told;
    } runs[kRuns];
    // Whatever the test found, nothing is left stopped: the servers run
    // again before they are ended, and a child still there is ended.
    struct Release
    {
        Running* runs;
        ~Release()
        {
            for (int i = 0; i < kRuns; ++i)
            {
                if (runs[i].server && runs[i].server->Pid() > 0)
                    kill(runs[i].server->Pid(), SIGCONT);
                if (runs[i].child > 0 && waitpid(runs[i].child, nullptr, WNOHANG) == 0)
                {
                    kill(runs[i].child, SIGKILL);
                    waitpid(runs[i].child, nullptr, 0);
                }
            }
        }
    } release{runs};
    for (int i = 0; i < kRuns; ++i)
    {
        Running& run = runs[i];
        run.server = std::make_unique<OwnDisplay>(false);
        ASSERT_FALSE(run.server->Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
        int said[2], go[2];
        ASSERT_EQ(0, pipe(said));
        ASSERT_EQ(0, pipe(go));
        const std::string name = run.server->Name();
        run.child = fork();
        if (run.child == 0)
        {
            close(said[0]);
            close(go[1]);
            ForgetXWindowLoss();
            Display* display = XOpenDisplay(name.c_str());
            if (display == nullptr)
                _exit(2);
            char byte = 0;
            if (write(said[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1)
                _exit(3);
            const int cutsBefore = XServerWaitsCut();
            {
                XServerWait wait;
                XSync(display, False);
            }
            std::string why;
            const bool cut = XServerWaitsCut(&why) != cutsBefore;
            const std::string line = cut ? why : std::string("answered");
            if (write(said[1], line.c_str(), line.size()) < 0)
                _exit(4);
            _exit(cut ? 1 : 0);
        }
        close(said[1]);
        close(go[0]);
        char byte = 0;
        ASSERT_EQ(1, read(said[0], &byte, 1)) << cases[i].what << ": the child did not connect";
        run.said = said[0];
        run.go = go[1];
    }
    // Every server stops, then every child waits on its own, all from the
    // same moment.
    for (Running& run : runs)
    {
        ASSERT_EQ(0, kill(run.server->Pid(), SIGSTOP));
        ASSERT_EQ(1, write(run.go, "g", 1));
        close(run.go);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kBeforeTheStop));
    for (Running& run : runs)
        ASSERT_EQ(0, kill(run.child, SIGSTOP));
    std::this_thread::sleep_for(std::chrono::duration<double>(kStop));
    const auto continued = std::chrono::steady_clock::now();
    for (Running& run : runs)
        kill(run.child, SIGCONT);
    // Each server back at its moment, each child's end seen as it comes.
    int left = kRuns;
    while (left > 0 && SecondsSince(continued) < 20.0)
    {
        for (int i = 0; i < kRuns; ++i)
        {
            Running& run = runs[i];
            if (!run.serverContinued && cases[i].serverBackAfter >= 0.0 && SecondsSince(continued) >= cases[i].serverBackAfter)
            {
                kill(run.server->Pid(), SIGCONT);
                run.serverContinued = true;
            }
            if (run.child > 0 && waitpid(run.child, &run.status, WNOHANG) == run.child)
            {
                run.waitedAfterContinued = SecondsSince(continued);
                run.child = -1;
                --left;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < kRuns; ++i)
    {
        Running& run = runs[i];
        if (run.child > 0)
        {
            kill(run.child, SIGKILL);
            waitpid(run.child, &run.status, 0);
            run.waitedAfterContinued = 20.0;
            run.child = -1;
        }
        char text[256] = {};
        const ssize_t got = read(run.said, text, sizeof text - 1);
        run.told.assign(text, size_t(std::max<ssize_t>(got, 0)));
        close(run.said);
        kill(run.server->Pid(), SIGCONT);
    }
    for (int i = 0; i < kRuns; ++i)
    {
        const Running& run = runs[i];
        if (cases[i].answered)
        {
            // The server back in time: answered, nothing cut.
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << cases[i].what << ": status " << run.status << ": "
                                                                                << run.told;
            continue;
        }
        // The server silent: cut, once the program had run the rest of the
        // time-out (its slice caught by the stop counts a moment at most),
        // before a server that comes back later.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << cases[i].what << ": status " << run.status;
        EXPECT_EQ(run.told, "the X display " + run.server->Name() + " did not answer within 5 s") << cases[i].what;
        EXPECT_GE(run.waitedAfterContinued, kXServerAnswerSeconds - kBeforeTheStop - 0.5)
            << cases[i].what << ": the time it was stopped was counted as the server's silence";
        EXPECT_LT(run.waitedAfterContinued, cases[i].serverBackAfter >= 0.0 ? cases[i].serverBackAfter : kXServerAnswerSeconds + 3.0)
            << cases[i].what;
    }
}

namespace
{
// Why the end of the process was asked for, and that it was: a child's.
int gEndPipe = -1;
void EndTheChild(const char* why)
{
    const ssize_t wrote = write(gEndPipe, why, std::strlen(why));
    (void)wrote;
    _exit(7);
}
}

// While a window's GL surface is made, a display lost in any way, at any
// moment of it, ends the process there with the reason: the GL driver went
// on from a loss and crashed (SIGSEGV under SDL_CreateWindow). The
// connection it uses is the game's from the moment it was made (within the
// game's taking of its display, as the search's and the window's are): the
// loss ends the process through the program's end however it is seen, by a
// round trip, by requests flushed first, by the event queue looked at, the
// server killed or stopped.
TEST(WindowContextTest, ALossWhileTheWindowIsMadeEndsTheProcessWithTheReason)
{
    enum Call
    {
        kRoundTrip,
        kFlushThenRoundTrip,
        kPending
    };
    struct Case
    {
        const char* what;
        Call call;
        bool stop;
        const char* says;
    } cases[] = {{"killed, seen by a round trip", kRoundTrip, false, "the connection to the X display "},
                 {"killed, seen by requests flushed, then a round trip", kFlushThenRoundTrip, false, "the connection to the X display "},
                 {"killed, seen by the event queue looked at", kPending, false, "the connection to the X display "},
                 {"stopped, a round trip", kRoundTrip, true, " did not answer within 5 s"}};
    for (const Case& c : cases)
    {
        OwnDisplay server(false);
        ASSERT_FALSE(server.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
        int said[2], go[2], ready[2];
        ASSERT_EQ(0, pipe(said));
        ASSERT_EQ(0, pipe(go));
        ASSERT_EQ(0, pipe(ready));
        const pid_t child = fork();
        if (child == 0)
        {
            close(said[0]);
            gEndPipe = said[1];
            // The policy's handlers, whatever an earlier test left in place.
            ReclaimXErrorHandlers();
            ForgetXWindowLoss();
            SetXLossEnd(EndTheChild);
            Display* display = nullptr;
            {
                XConnectionsForTheGame taking;
                display = XOpenDisplay(server.Name().c_str());
            }
            if (display == nullptr)
                _exit(2);
            if (c.stop)
                SetXServerWaitClock(BusyClock);
            // The server goes now.
            char byte = 0;
            if (write(ready[1], "r", 1) != 1 || read(go[0], &byte, 1) != 1)
                _exit(3);
            if (c.stop)
                gStretchedFrom = SteadySeconds();
            if (c.call == kFlushThenRoundTrip)
            {
                XNoOp(display);
                XFlush(display);
            }
            if (c.call == kPending)
                for (int i = 0; i < 100; ++i)
                {
                    XPending(display);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            XSync(display, False);
            _exit(5);
        }
        close(said[1]);
        close(ready[1]);
        // Once the child holds its connection.
        char byte = 0;
        const bool childReady = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        kill(server.Pid(), c.stop ? SIGSTOP : SIGKILL);
        if (!c.stop)
            waitpid(server.Pid(), nullptr, 0);
        ASSERT_EQ(1, write(go[1], "x", 1));
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        while (waitpid(child, &status, WNOHANG) == 0 && SecondsSince(start) < 20.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (SecondsSince(start) >= 20.0)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        char why[256] = {};
        const ssize_t got = read(said[0], why, sizeof why - 1);
        close(said[0]);
        close(go[0]);
        close(go[1]);
        if (c.stop)
            kill(server.Pid(), SIGCONT);
        EXPECT_TRUE(childReady) << c.what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7)
            << c.what << ": status " << status << " (5: the loss went unseen; a signal: a crash)";
        EXPECT_NE(std::string(why, size_t(std::max<ssize_t>(got, 0))).find(c.says), std::string::npos) << c.what << ": " << why;
    }
}

// A screen the server does not have, however it is written, is refused with
// the reason: the X library read its table of screens at that index (a
// negative one, or one past the end, crashed the player).
TEST(WindowContextTest, AScreenTheServerDoesNotHaveIsRefused)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    const std::string server = display.Name();
    struct Case
    {
        std::string screen;
        bool opens;
        const char* says;
    } cases[] = {{".0", true, ""},
                 {"", true, ""},
                 {".-1", false, "asks for screen \"-1\", which is not a screen number"},
                 {".4294967295", false, "asks for screen \"4294967295\", which is not a screen number"},
                 {".2147483648", false, "asks for screen \"2147483648\", which is not a screen number"},
                 {".x", false, "asks for screen \"x\", which is not a screen number"},
                 {".1", false, "asks for screen 1, and the X server has 1 screen"},
                 {".65535", false, "asks for screen 65535, and the X server has 1 screen"}};
    for (const Case& c : cases)
    {
        const std::string name = server + c.screen;
        setenv("DISPLAY", name.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        std::string why;
        EXPECT_EQ(c.opens, FindWindowDisplay(why)) << name << ": " << why;
        if (!c.opens)
        {
            EXPECT_EQ(why, std::string("the display name ") + name + " " + c.says) << name;
        }
        DestroyGLContext();
    }
    unsetenv("DISPLAY");
}

namespace
{
// Runs `body` in a child process of its own and says how it ended: its
// status, or -1 when it had to be killed after `seconds`.
int InChild(double seconds, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        if (SecondsSince(start) > seconds)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives up a display that never answers by a signal: how long it took
// (-1: not given up).
double SecondsToGiveUpOnSignal(const std::string& display)
{
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EndXServerWaitsForSignal();
    });
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    const bool found = FindWindowDisplay(why);
    const double took = SecondsSince(start);
    signaller.join();
    ClearXServerWaitSignal();
    DestroyGLContext();
    return found ? -1.0 : took;
}

// Whether `fd` still sends: a socket that was shut down refuses.
bool StillSends(int fd)
{
    return send(fd, "x", 1, MSG_NOSIGNAL) == 1;
}
}

// The cut shuts down only the connections the program opened to an X
// server: not a connection to the same server it inherited (its parent's),
// nor one to a peer whose port is an X server's (a movie streamed from
// port 60xx). It used to shut every socket whose peer looked like a
// display's.
TEST(WindowContextTest, ACutLeavesEverySocketButItsOwnAlone)
{
    OwnDisplay real(true);
    ASSERT_FALSE(real.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    SilentDisplay silent;
    ASSERT_FALSE(silent.Name().empty());
    // A connection to the real server made as a parent makes one.
    const int inherited = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + real.Name().substr(1);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    ASSERT_EQ(0, connect(inherited, reinterpret_cast<const sockaddr*>(&address), sizeof address)) << path;
    // A stream from a port in the displays' range.
    int listener = -1, port = 0;
    for (port = 6099; port >= 6000 && listener < 0; --port)
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(uint16_t(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || listen(listener, 1) != 0)
        {
            close(listener);
            listener = -1;
        }
        else
        {
            const int stream = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(0, connect(stream, reinterpret_cast<const sockaddr*>(&at), sizeof at));
            const int served = accept(listener, nullptr, nullptr);
            ASSERT_GE(served, 0);
            ASSERT_GT(SecondsToGiveUpOnSignal(silent.Name()), 0.0) << "the silent display was not given up";
            EXPECT_TRUE(StillSends(inherited)) << "the inherited connection to " << real.Name() << " was cut";
            EXPECT_TRUE(StillSends(stream)) << "the stream from port " << port << " was cut";
            EXPECT_TRUE(StillSends(served)) << "the stream served on port " << port << " was cut";
            close(stream);
            close(served);
        }
    }
    EXPECT_GE(listener, 0) << "no free port in 6000-6099";
    if (listener >= 0)
        close(listener);
    close(inherited);
    unsetenv("DISPLAY");
}

// Where /proc cannot be read (a container, a chroot) a display that never
// answers is still given up on a signal: the cut knows the program's
// sockets from their opening. It used to find them only in /proc, and
// waited for ever.
TEST(WindowContextTest, ADisplayIsGivenUpWithoutProc)
{
    SilentDisplay silent;
    ASSERT_FALSE(silent.Name().empty());
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding /proc takes a mount namespace (root)";
    const int status = InChild(20.0, [&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return 2;
        if (access("/proc/self/fd", F_OK) == 0)
            return 3;
        const double took = SecondsToGiveUpOnSignal(silent.Name());
        return took > 0.0 && took < 4.0 ? 0 : 1;
    });
    ASSERT_NE(2, status) << "no mount namespace";
    EXPECT_EQ(0, status) << (status == -1 ? "the wait was never given up (killed after 20 s)" : "given up late or not at all");
}

// Opening a display starts no thread: a process that may make no more (a
// limit on its threads) used to end in std::terminate on its first display.
// Run in a fresh copy of this program, where nothing opened one before.
TEST(WindowContextTest, DISABLED_ChildOpeningADisplay)
{
    auto threads = [] {
        int count = 0;
        if (DIR* tasks = opendir("/proc/self/task"))
        {
            while (const dirent* entry = readdir(tasks))
                count += entry->d_name[0] != '.';
            closedir(tasks);
        }
        return count;
    };
    const int before = threads();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << std::getenv("DISPLAY");
    EXPECT_EQ(before, threads());
    XCloseDisplay(display);
}

TEST(WindowContextTest, OpeningADisplayStartsNoThread)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    const std::string self = "/proc/self/exe";
    const int status = InChild(20.0, [&] {
        execl(self.c_str(), "test_LinuxWindowContext", "--gtest_also_run_disabled_tests",
              "--gtest_filter=WindowContextTest.DISABLED_ChildOpeningADisplay", static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_EQ(0, status);
}

namespace
{
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A message box as another client sees it: the first mapped top window
// that belongs to `owner`, read on a connection of the test's own until
// `settled` accepts its place (5 s at most after it shows; 15 s for it to
// show), then closed as a window manager closes a window (unless `close`
// says not to). Where it stood as it was mapped is kept too: the place a
// player first sees it.
struct SeenBox
{
    bool found = false;
    std::string title;
    MessageBoxRect rect;
    MessageBoxRect mappedAt;
    Window window = 0;
    bool closed = false;
};

// The connection the watcher reads, opened by the caller before the box is
// asked for: every top window's creation, moves and mapping are told to it
// from then on.
Display* OpenWatchingDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr)
    {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    return display;
}

void CloseBox(Display* display, Window box)
{
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = box;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, box, False, NoEventMask, &close);
    XSync(display, False);
}

SeenBox WatchAndCloseBox(Display* display, Window owner, const std::function<bool(const MessageBoxRect&)>& settled, bool close = true)
{
    SeenBox seen;
    if (display == nullptr)
        return seen;
    const Window root = DefaultRootWindow(display);
    const auto start = std::chrono::steady_clock::now();
    auto foundAt = start;
    Window box = 0;
    // Each top window's place as the server told it, and its place when
    // mapped.
    std::map<Window, MessageBoxRect> places, mapped;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root)
                places[event.xcreatewindow.window] = {event.xcreatewindow.x, event.xcreatewindow.y, event.xcreatewindow.width,
                                                      event.xcreatewindow.height};
            else if (event.type == ConfigureNotify && event.xconfigure.event == root)
                places[event.xconfigure.window] = {event.xconfigure.x, event.xconfigure.y, event.xconfigure.width, event.xconfigure.height};
            else if (event.type == MapNotify && event.xmap.event == root && !mapped.count(event.xmap.window))
                mapped[event.xmap.window] = places[event.xmap.window];
        }
        if (box == 0)
        {
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, root, &rootReturn, &parent, &children, &count))
            {
                // Only a window made while this watch lasts: the box of an
                // earlier question may not be gone from the server yet.
                for (unsigned i = 0; i < count && box == 0; ++i)
                {
                    Window transientFor = 0;
                    XWindowAttributes attributes;
                    if (places.count(children[i]) && XGetTransientForHint(display, children[i], &transientFor) && transientFor == owner &&
                        XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                        box = children[i];
                }
                if (children)
                    XFree(children);
            }
            if (box != 0)
            {
                seen.found = true;
                foundAt = std::chrono::steady_clock::now();
                // The title as a window manager reads it: the UTF-8 name, else
                // the plain one.
                XTextProperty name = {};
                if ((XGetTextProperty(display, box, &name, XInternAtom(display, "_NET_WM_NAME", False)) ||
                     XGetWMName(display, box, &name)) &&
                    name.value)
                {
                    seen.title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
                    XFree(name.value);
                }
            }
        }
        if (box != 0)
        {
            XWindowAttributes attributes;
            Window child = 0;
            if (XGetWindowAttributes(display, box, &attributes) &&
                XTranslateCoordinates(display, box, root, 0, 0, &seen.rect.x, &seen.rect.y, &child))
            {
                seen.rect.width = attributes.width;
                seen.rect.height = attributes.height;
                if (settled(seen.rect) || std::chrono::steady_clock::now() - foundAt > std::chrono::seconds(5))
                    break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The mapping may have been read in the last pass only.
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root && !mapped.count(event.xmap.window))
            mapped[event.xmap.window] = places[event.xmap.window];
    }
    seen.window = box;
    if (box != 0 && mapped.count(box))
        seen.mappedAt = mapped[box];
    if (box != 0 && close)
    {
        CloseBox(display, box);
        seen.closed = true;
    }
    return seen;
}

Window X11WindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

// Whether `window` is still among the root's children, waiting up to
// `seconds` for it to go.
bool StaysATopWindow(Display* display, Window window, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        bool there = false;
        if (XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count))
        {
            for (unsigned i = 0; i < count; ++i)
                there = there || children[i] == window;
            if (children)
                XFree(children);
        }
        if (!there)
            return false;
        if (SecondsSince(start) > seconds)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The game between frames: its window's events taken, no frame drawn.
void PumpFor(int milliseconds)
{
    const WindowEventSink sink;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        PumpWindowEvents(sink);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ConsoleText(FILE* console)
{
    std::string text;
    rewind(console);
    char line[512];
    while (fgets(line, sizeof line, console) != nullptr)
        text += line;
    return text;
}
}

TEST(MessageBoxPlacement, CentredOverTheWindowAndKeptOnTheScreen)
{
    const MessageBoxRect screen = {0, 0, 640, 480};
    struct Case
    {
        MessageBoxRect window;
        int boxWidth, boxHeight;
        int x, y;
    } cases[] = {
        {{220, 180, 200, 120}, 100, 60, 270, 210},  // inside the window
        {{220, 180, 200, 120}, 300, 150, 170, 165}, // larger than the window, still on the screen
        {{500, 400, 200, 120}, 300, 100, 340, 380}, // past the right and bottom edges
        {{-50, -20, 200, 120}, 300, 100, 0, 0},     // past the left and top edges
        {{0, 0, 640, 480}, 900, 600, 0, 0},         // larger than the screen: its top left corner on it
        {{1000, 100, 200, 120}, 100, 60, 540, 130}, // a window off the screen: the box comes back
    };
    for (const Case& c : cases)
    {
        const MessageBoxRect placed = PlaceMessageBox(c.window, c.boxWidth, c.boxHeight, screen);
        EXPECT_EQ(c.x, placed.x) << c.window.x << "," << c.window.y << " box " << c.boxWidth;
        EXPECT_EQ(c.y, placed.y) << c.window.x << "," << c.window.y << " box " << c.boxWidth;
        EXPECT_EQ(c.boxWidth, placed.width);
    }
    // A screen that does not start at 0 (a second monitor).
    const MessageBoxRect right = {640, 0, 800, 600};
    const MessageBoxRect placed = PlaceMessageBox({600, 10, 100, 100}, 200, 50, right);
    EXPECT_EQ(640, placed.x);
    EXPECT_EQ(35, placed.y);
}

// The box as X shows it: over the player's window wherever that stands,
// and on the screen, whatever the box's size.
TEST(WindowContextTest, X11MessageBoxOpensOverTheWindowInsideTheScreen)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel"));
    SDL_Window* window = GetContextWindow();
    const Window game = X11WindowOf(window);
    ASSERT_NE(game, 0u);
    XErrorHandler previous = XSetErrorHandler(IgnoreXErrors);
    const std::string longLine = "Your best scores, statistics and achievements will be deleted for good.";
    // Texts past what a screen holds: one unbroken word of 20,000
    // characters (its wrap measured every prefix: half a minute), 10,000
    // lines (a box 19,016 pixels tall, wrapped round past 65,535), a title
    // of 20,000 characters (the buttons off the screen).
    const std::string word(20000, 'W');
    std::string lines;
    for (int i = 0; i < 10000; ++i)
        lines += "line " + std::to_string(i) + "\n";
    const std::string title = "Reset progress?";
    const std::string longTitle(20000, 'T');
    struct Case
    {
        int x, y;
        const char* message;
        const std::string* title;
    } cases[] = {{220, 180, "A short notice.", &title},   {220, 180, longLine.c_str(), &title}, {440, 360, longLine.c_str(), &title},
                 {0, 0, longLine.c_str(), &title},      {220, 180, word.c_str(), &title},     {220, 180, lines.c_str(), &title},
                 {220, 180, "A short notice.", &longTitle}};
    for (const Case& c : cases)
    {
        SDL_SetWindowPosition(window, c.x, c.y);
        SDL_PumpEvents();
        MessageBoxRect windowRect = {c.x, c.y, 200, 120};
        auto expected = [&](const MessageBoxRect& box) {
            const MessageBoxRect placed = PlaceMessageBox(windowRect, box.width, box.height, {0, 0, 640, 480});
            return placed.x == box.x && placed.y == box.y;
        };
        SeenBox seen;
        Display* watching = OpenWatchingDisplay();
        std::thread watcher([&] { seen = WatchAndCloseBox(watching, game, expected); });
        const int pressed = ShowMessageBox(*c.title, c.message, {"Keep", "Reset"}, 0);
        watcher.join();
        if (watching)
            XCloseDisplay(watching);
        ASSERT_TRUE(seen.found) << "no box was seen for the window at " << c.x << "," << c.y << " (message of "
                                << std::strlen(c.message) << " bytes, title of " << c.title->size() << ")";
        EXPECT_EQ(*c.title, seen.title);
        EXPECT_EQ(0, pressed) << "closing the box keeps everything";
        const MessageBoxRect& box = seen.rect;
        EXPECT_TRUE(expected(box)) << "window at " << c.x << "," << c.y << ": box " << box.width << "x" << box.height
                                   << " at " << box.x << "," << box.y;
        // Where it was first shown: a box moved after it was mapped showed at
        // the wrong place first, and left a copy painted on the game.
        EXPECT_EQ(seen.mappedAt.x, box.x) << "window at " << c.x << "," << c.y << ": the box was mapped at " << seen.mappedAt.x << ","
                                          << seen.mappedAt.y;
        EXPECT_EQ(seen.mappedAt.y, box.y) << "window at " << c.x << "," << c.y;
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, 640);
        EXPECT_LE(box.y + box.height, 480);
        if (c.x == 220) // room all round: centred over the window
        {
            EXPECT_LE(std::abs(box.x + box.width / 2 - 320), 1);
            EXPECT_LE(std::abs(box.y + box.height / 2 - 240), 1);
        }
    }
    XSetErrorHandler(previous);
    DestroyGLContext();
}

// A box whose process cannot start under the limit on a user's processes
// and threads names the limit, which a person can raise (it said only
// "Resource temporarily unavailable", with the script's stack after it).
// The box only records it: the player says it, in its own one line.
// Run in a child as a user of its own (root is not held to the limit, and
// the limit counts every process of the user), held to the tasks it has.
TEST(WindowContextTest, ABoxThatCannotStartForTheProcessLimitNamesIt)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    {
        const pid_t child = fork();
        if (child == 0)
        {
            if (geteuid() == 0 && (setgid(54329) != 0 || setuid(54329) != 0))
                _exit(2);
            if (!CreateWindowGLContext(200, 120, "Vexel"))
                _exit(3);
            int tasks = 0;
            if (DIR* dir = opendir("/proc/self/task"))
            {
                while (const dirent* entry = readdir(dir))
                    tasks += entry->d_name[0] != '.';
                closedir(dir);
            }
            const rlimit held = {rlim_t(tasks), rlim_t(tasks)};
            if (tasks == 0 || setrlimit(RLIMIT_NPROC, &held) != 0)
                _exit(4);
            std::vector<std::string> logged;
            {
                LogCapture log;
                if (ShowMessageBox("Reset progress?", "Everything goes.", {"Keep", "Reset"}, 0) != -1)
                    _exit(5);
                logged = log.Get();
            }
            const std::string limit = "(RLIMIT_NPROC, ulimit -u) is " + std::to_string(tasks) + ",";
            const std::string noted = RefusalTheRunNeeded().Text();
            if (noted.rfind("cannot start the message box (", 0) != 0 || noted.find(limit) == std::string::npos)
            {
                fprintf(stderr, "noted: \"%s\"\n", noted.c_str());
                _exit(6);
            }
            if (!logged.empty())
            {
                for (const std::string& line : logged)
                    fprintf(stderr, "logged: \"%s\"\n", line.c_str());
                _exit(7);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(0, WEXITSTATUS(status)) << "2: no user of its own, 3: no window, 4: no limit set, 5: the box was shown, "
                                             "6: the limit not noted, 7: what was logged";
    }
}

// The mouse buttons the window gets, counted: presses and releases.
struct ButtonCount
{
    int down = 0, up = 0;
};

ButtonCount CountButtons(int milliseconds)
{
    ButtonCount count;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
        {
            if (event.type == SDL_MOUSEBUTTONDOWN)
                ++count.down;
            else if (event.type == SDL_MOUSEBUTTONUP)
                ++count.up;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return count;
}

// The game's buttons act on press: the box one asks for opens under the
// held button and takes its release. Once the box is answered the press
// ends in the window, and the next click reaches it whole (its press was
// dropped: the first click after a box did nothing).
TEST(WindowContextTest, APressThatOpensABoxEndsAndTheNextClickArrivesWhole)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel"));
    SDL_Window* window = GetContextWindow();
    const Window game = X11WindowOf(window);
    ASSERT_NE(game, 0u);
    SDL_SetWindowPosition(window, 220, 180);
    CountButtons(200);
    const std::string onTheWindow = "xdotool mousemove --window " + std::to_string(game) + " 100 60";
    ASSERT_EQ(0, std::system((onTheWindow + " mousedown 1").c_str())) << "xdotool (tools/setup.sh installs it)";
    const ButtonCount press = CountButtons(300);
    ASSERT_EQ(1, press.down);
    ASSERT_EQ(0, press.up);

    XErrorHandler previous = XSetErrorHandler(IgnoreXErrors);
    Display* watching = OpenWatchingDisplay();
    bool released = false;
    SeenBox seen;
    std::thread watcher([&] {
        // The button let go while the box is up, as a player lets go of it.
        seen = WatchAndCloseBox(watching, game, [&](const MessageBoxRect&) {
            if (!released)
                released = std::system("xdotool mouseup 1") == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return released;
        });
    });
    ShowMessageBox("Achievements", "One of four.", {"OK"}, 0);
    watcher.join();
    if (watching)
        XCloseDisplay(watching);
    XSetErrorHandler(previous);
    ASSERT_TRUE(seen.found);
    ASSERT_TRUE(released);
    const ButtonCount after = CountButtons(300);
    EXPECT_EQ(0, after.down);
    EXPECT_EQ(1, after.up) << "the press that opened the box ends";

    ASSERT_EQ(0, std::system((onTheWindow + " click 1").c_str()));
    const ButtonCount click = CountButtons(300);
    EXPECT_EQ(1, click.down) << "the next click's press";
    EXPECT_EQ(1, click.up);
    DestroyGLContext();
}

// Without a desktop opener installed a web address has nowhere to go: the
// player is told over the window and the log says so, rather than the click
// doing nothing.
TEST(WindowContextTest, OpeningAnAddressWithoutADesktopOpenerSaysSo)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel"));
    const Window game = X11WindowOf(GetContextWindow());
    ASSERT_NE(game, 0u);
    char emptyFolder[] = "/tmp/vexel-no-opener-XXXXXX";
    ASSERT_NE(mkdtemp(emptyFolder), nullptr);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", emptyFolder, 1);
    EXPECT_FALSE(IsProgramOnPath(kDesktopURLOpener));
    FILE* console = tmpfile();
    ASSERT_NE(console, nullptr);
    SetLogConsoleStreams(console, console);
    XErrorHandler previous = XSetErrorHandler(IgnoreXErrors);
    SeenBox seen;
    Display* watching = OpenWatchingDisplay();
    std::thread watcher([&] { seen = WatchAndCloseBox(watching, game, [](const MessageBoxRect&) { return true; }); });
    OpenURLWithSystem("https://vexel.invalid/help");
    watcher.join();
    if (watching)
        XCloseDisplay(watching);
    XSetErrorHandler(previous);
    SetLogConsoleStreams(nullptr, nullptr);
    setenv("PATH", savedPath.c_str(), 1);
    rmdir(emptyFolder);
    DestroyGLContext();

    std::string text;
    rewind(console);
    char line[512];
    while (fgets(line, sizeof line, console) != nullptr)
        text += line;
    fclose(console);
    EXPECT_TRUE(seen.found) << "no notice over the window";
    EXPECT_EQ("Cannot open the page", seen.title);
    EXPECT_NE(text.find("OpenURL: no desktop program to open web addresses is installed (xdg-open): "
                        "https://vexel.invalid/help was not opened"),
              std::string::npos)
        << text;
}

// On a display without a window manager nobody gives a new window the
// keyboard: the box takes it, so a key answers it, and gives it back to the
// game's window as it closes (which otherwise took no key until clicked).
TEST(WindowContextTest, ABoxTakesTheKeyboardAndGivesItBack)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel"));
    SDL_Window* window = GetContextWindow();
    const Window game = X11WindowOf(window);
    ASSERT_NE(game, 0u);
    SDL_SetWindowPosition(window, 220, 180);
    PumpFor(100);
    // The pointer away from both windows: a key goes where the focus is.
    ASSERT_EQ(0, std::system("xdotool mousemove 5 5")) << "xdotool (tools/setup.sh installs it)";
    Display* watching = OpenWatchingDisplay();
    ASSERT_NE(watching, nullptr);
    bool keyed = false, answeredByKey = false;
    SeenBox seen;
    std::thread watcher([&] {
        seen = WatchAndCloseBox(
            watching, game,
            [&](const MessageBoxRect&) { return true; }, false);
        // The key once the box has the keyboard (it takes it as it is
        // mapped; without it the key goes nowhere).
        Window focus = 0;
        int revert = 0;
        const auto start = std::chrono::steady_clock::now();
        while (seen.found && SecondsSince(start) < 5.0 && XGetInputFocus(watching, &focus, &revert) && focus != seen.window)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        keyed = seen.found && std::system("xdotool key Return") == 0;
        answeredByKey = seen.found && !StaysATopWindow(watching, seen.window, 5.0);
        if (seen.found && !answeredByKey)
            CloseBox(watching, seen.window);
    });
    const int pressed = ShowMessageBox("Reset progress?", "Your records will be deleted.", {"Keep", "Reset"}, 0);
    watcher.join();
    ASSERT_TRUE(seen.found);
    ASSERT_TRUE(keyed);
    EXPECT_TRUE(answeredByKey) << "Return did not reach the box";
    EXPECT_EQ(0, pressed) << "Return keeps everything";
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(watching, &focus, &revert);
    EXPECT_EQ(game, focus) << "the game's window has the keyboard back";
    XCloseDisplay(watching);
    DestroyGLContext();
}

namespace
{
// What the window told the game, in order: "active", "resign", "down", "up".
class GameLog : public HostInputSink
{
public:
    std::vector<std::string> said;
    void Finger(uint64_t, int, float, float) override {}
    void MouseButton(int, bool down, float, float, int) override { said.push_back(down ? "down" : "up"); }
    void MouseMove(float, float, int) override {}
    void Key(int, bool, bool) override {}
    void Text(const std::string&) override {}
    static void Active(void* user) { static_cast<GameLog*>(user)->said.push_back("active"); }
    static void Resign(void* user) { static_cast<GameLog*>(user)->said.push_back("resign"); }
    std::string Text() const
    {
        std::string text;
        for (const std::string& s : said)
            text += (text.empty() ? "" : " ") + s;
        return text;
    }
};

std::string PumpInto(GameLog& log, int milliseconds)
{
    WindowEventSink sink;
    sink.DidBecomeActive = GameLog::Active;
    sink.WillResignActive = GameLog::Resign;
    sink.user = &log;
    SetHostInputSink(&log);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        PumpWindowEvents(sink);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SetHostInputSink(nullptr);
    return log.Text();
}
}

// A window manager may move the keyboard away from the game after a box
// closed and the game took it back (one slowed as the box closes acts
// late; one leaves it to whatever lies under the pointer, which SDL counts
// as no focus). The game, paused without it, ignored every click until the
// pointer left its window and came back. A click on the window takes the
// keyboard back, and the game is active before the press arrives.
TEST(WindowContextTest, AClickOnTheGameTakesTheKeyboardBackWhereverItWent)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel"));
    SDL_Window* window = GetContextWindow();
    const Window game = X11WindowOf(window);
    ASSERT_NE(game, 0u);
    SDL_SetWindowPosition(window, 220, 180);
    PumpFor(100);
    // Another client stands for the window manager.
    Display* manager = OpenWatchingDisplay();
    ASSERT_NE(manager, nullptr);
    struct Case
    {
        const char* what;
        Window to;
    } cases[] = {{"whatever lies under the pointer", PointerRoot},
                 {"no window", None},
                 {"the root window", DefaultRootWindow(manager)}};
    const std::string click = "xdotool mousemove --window " + std::to_string(game) + " 60 60 click 1";
    for (const Case& c : cases)
    {
        SDL_SetWindowInputFocus(window);
        GameLog before;
        PumpInto(before, 150);
        ASSERT_NE(0u, SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) << c.what << ": " << before.Text();
        XSetInputFocus(manager, c.to, RevertToNone, CurrentTime);
        XSync(manager, False);
        GameLog moved;
        EXPECT_EQ("resign", PumpInto(moved, 150)) << c.what;
        ASSERT_EQ(0, std::system(click.c_str())) << "xdotool (tools/setup.sh installs it)";
        GameLog clicked;
        EXPECT_EQ("active down up", PumpInto(clicked, 300)) << c.what;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(manager, &focus, &revert);
        EXPECT_EQ(game, focus) << c.what;
        // The pointer away for the next case's click to be news.
        std::system("xdotool mousemove 5 5");
    }
    XCloseDisplay(manager);
    DestroyGLContext();
}

namespace
{
// The box process this one started, once it runs (0: none within `seconds`).
pid_t BoxProcessOfThisOne(double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    while (SecondsSince(start) < seconds)
    {
        if (DIR* all = opendir("/proc"))
        {
            pid_t found = 0;
            while (const dirent* entry = readdir(all))
            {
                const pid_t pid = pid_t(std::atoi(entry->d_name));
                FILE* stat = pid > 0 ? std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r") : nullptr;
                if (stat == nullptr)
                    continue;
                char name[64] = {}, state = 0;
                int parent = 0;
                if (std::fscanf(stat, "%*d (%63[^)]) %c %d", name, &state, &parent) == 3 && parent == getpid() &&
                    std::strcmp(name, "vexel-message-b") == 0 && state != 'Z')
                    found = pid;
                std::fclose(stat);
            }
            closedir(all);
            if (found > 0)
                return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

bool Running(pid_t pid)
{
    char state = 0;
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr)
        return false;
    const bool read = std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
    std::fclose(stat);
    return read && state != 'Z' && state != 'X';
}
}

// Run by SignalsReachingABoxEndItOnlyAsTheGameSays in a fresh copy of this
// program (the game's signal is for good): VEXEL_TEST_BOX_SIGNAL says what
// reaches the box before the game's SIGTERM does.
TEST(WindowContextTest, DISABLED_ChildBoxAndSignals)
{
    const std::string what = std::getenv("VEXEL_TEST_BOX_SIGNAL") ? std::getenv("VEXEL_TEST_BOX_SIGNAL") : "";
    ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel"));
    pid_t box = 0;
    bool survived = true;
    std::thread watcher([&] {
        box = BoxProcessOfThisOne(10.0);
        if (box <= 0)
            return;
        kill(box, what == "stopped" ? SIGSTOP : SIGQUIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        survived = Running(box);
        EndMessageBoxForSignal();
    });
    const int pressed = ShowMessageBox("Reset progress?", "Your records will be deleted.", {"Keep", "Reset"}, 0);
    watcher.join();
    ASSERT_GT(box, 0) << "no box process";
    EXPECT_EQ(0, pressed);
    EXPECT_TRUE(survived) << what << ": the box's process ended before the game said so";
    DestroyGLContext();
}

// A box stopped (SIGSTOP) when the game's SIGTERM came: the game waited for
// the box's pipe for ever. A SIGQUIT reaching the box with the game (a
// terminal's Ctrl-\ reaches the group) killed it, answered as Cancel,
// though SIGQUIT ends nothing of the game's.
TEST(WindowContextTest, SignalsReachingABoxEndItOnlyAsTheGameSays)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    for (const char* what : {"stopped", "quit"})
    {
        setenv("VEXEL_TEST_BOX_SIGNAL", what, 1);
        const int status = InChild(30.0, [&] {
            execl("/proc/self/exe", "test_LinuxWindowContext", "--gtest_also_run_disabled_tests",
                  "--gtest_filter=WindowContextTest.DISABLED_ChildBoxAndSignals", static_cast<char*>(nullptr));
            return 127;
        });
        EXPECT_EQ(0, status) << what << (status == -1 ? ": the game never ended the box (killed after 30 s)" : "");
    }
    unsetenv("VEXEL_TEST_BOX_SIGNAL");
}

// On a display of two screens the box opens on the game window's screen,
// whichever DISPLAY names (SDL may open the window on another: the box lay
// away from the game, off a smaller screen). A press on the game released
// on the other screen while the box shows ends for the game once the box
// is answered: the pointer was taken for gone and the press stayed held,
// and the next click on the game was lost.
TEST(WindowContextTest, TwoScreensTheBoxOnTheGamesAndAPressReleasedOnTheOther)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* screen;
    } cases[] = {{"640x480x24", "320x240x24", ".1"}, {"640x480x24", "320x240x24", ".0"}, {"320x240x24", "640x480x24", ".1"}};
    for (const Case& c : cases)
    {
        OwnDisplay display(true, c.first, c.second);
        ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
        const std::string named = display.Name() + c.screen, what = named + " on " + c.first + " + " + c.second;
        setenv("DISPLAY", named.c_str(), 1);
        ASSERT_TRUE(CreateWindowGLContext(200, 120, "Vexel")) << what;
        SDL_Window* window = GetContextWindow();
        const Window game = X11WindowOf(window);
        ASSERT_NE(game, 0u);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(info.info.x11.display, game, &attributes));
        const int gameScreen = XScreenNumberOfScreen(attributes.screen), otherScreen = 1 - gameScreen;
        PumpFor(100);
        // The watch is on the game's screen.
        setenv("DISPLAY", (display.Name() + "." + std::to_string(gameScreen)).c_str(), 1);
        Display* watching = OpenWatchingDisplay();
        ASSERT_NE(watching, nullptr);
        const std::string onTheWindow = "xdotool mousemove --window " + std::to_string(game) + " 60 60";
        ASSERT_EQ(0, std::system((onTheWindow + " mousedown 1").c_str())) << "xdotool (tools/setup.sh installs it)";
        ASSERT_EQ(1, CountButtons(300).down) << what;
        bool released = false;
        SeenBox seen;
        std::thread watcher([&] {
            seen = WatchAndCloseBox(watching, game, [&](const MessageBoxRect&) { return true; }, false);
            released = std::system(("xdotool mousemove --screen " + std::to_string(otherScreen) + " 10 10 mouseup 1").c_str()) == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (seen.found)
                CloseBox(watching, seen.window);
            else if (const pid_t box = BoxProcessOfThisOne(1.0))
                kill(box, SIGKILL);
        });
        ShowMessageBox("Achievements", "One of four.", {"OK"}, 0);
        watcher.join();
        EXPECT_TRUE(seen.found) << what << ": no box on the game's screen " << gameScreen;
        EXPECT_TRUE(released) << what;
        CountButtons(300);
        ASSERT_EQ(0, std::system((onTheWindow + " click 1").c_str()));
        const ButtonCount click = CountButtons(300);
        EXPECT_EQ(1, click.down) << what << ": the next click's press";
        EXPECT_EQ(1, click.up) << what;
        XCloseDisplay(watching);
        DestroyGLContext();
    }
}

// The server keeps no copy of a window's pixels: a window mapped again, or
// uncovered by another that closed, shows its last frame again as soon as
// the game takes its events, with no new frame drawn (a paused game draws
// none: it stayed black, or kept the other window's white square).
TEST(WindowContextTest, AWindowExposedAgainShowsItsLastFrame)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    const int width = 40, height = 30;
    ASSERT_TRUE(CreateWindowGLContext(width, height, "test"));
    SDL_Window* window = GetContextWindow();
    const Window game = X11WindowOf(window);
    ASSERT_NE(game, 0u);
    SDL_SetWindowPosition(window, 100, 100);
    PumpFor(100);
    DrawQuarters(width, height);
    ASSERT_EQ(SwapWindowBuffers(), kSwapPresented);
    ASSERT_EQ(WindowPixels(game, width, height, 0xff0000).at(0), 0xff0000ul);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    for (const char* how : {"mapped again", "uncovered"})
    {
        if (std::string(how) == "mapped again")
        {
            XUnmapWindow(other, game);
            XSync(other, False);
            PumpFor(100);
            XMapWindow(other, game);
            XSync(other, False);
        }
        else
        {
            // A white window over it, then closed.
            XSetWindowAttributes white = {};
            white.background_pixel = WhitePixel(other, DefaultScreen(other));
            white.override_redirect = True;
            const Window cover = XCreateWindow(other, DefaultRootWindow(other), 90, 90, 60, 50, 0, CopyFromParent, InputOutput,
                                               CopyFromParent, CWBackPixel | CWOverrideRedirect, &white);
            XMapRaised(other, cover);
            XSync(other, False);
            PumpFor(100);
            XDestroyWindow(other, cover);
            XSync(other, False);
        }
        PumpFor(300);
        const std::vector<unsigned long> pixels = WindowPixels(game, width, height, 0xff0000);
        ASSERT_EQ(pixels.size(), size_t(width * height)) << how;
        EXPECT_EQ(pixels[0], 0xff0000ul) << how << ": top left";
        EXPECT_EQ(pixels[size_t((height - 1) * width)], 0x00ff00ul) << how << ": bottom left";
    }
    XCloseDisplay(other);
    DestroyGLContext();
}

// A protocol error is judged by the resource it names. A drag that enters
// the window naming a source window that has gone (its source closed
// mid-drag) raises one on that window: said once, and play goes on (it used
// to end the game as a lost window). The game's own window destroyed by
// another program is the window lost, its request named.
TEST(WindowContextTest, XErrorsAreJudgedByTheResourceTheyName)
{
    OwnDisplay display(true);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb could not start (tools/setup.sh installs it)";
    const int width = 40, height = 30;
    ASSERT_TRUE(CreateWindowGLContext(width, height, "test"));
    const Window game = X11WindowOf(GetContextWindow());
    ASSERT_NE(game, 0u);
    FILE* console = tmpfile();
    ASSERT_NE(console, nullptr);
    SetLogConsoleStreams(console, console);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XSync(other, False);
    for (int drag = 0; drag < 3; ++drag)
    {
        XEvent enter = {};
        enter.xclient.type = ClientMessage;
        enter.xclient.window = game;
        enter.xclient.message_type = XInternAtom(other, "XdndEnter", False);
        enter.xclient.format = 32;
        enter.xclient.data.l[0] = long(gone);
        enter.xclient.data.l[1] = (5l << 24) | 1; // more types than the message holds: read from the source
        XSendEvent(other, game, False, NoEventMask, &enter);
        XSync(other, False);
        PumpFor(150);
    }
    std::string why;
    EXPECT_FALSE(WindowWasLost(why)) << why;
    DrawQuarters(width, height);
    EXPECT_EQ(SwapWindowBuffers(), kSwapPresented);

    XDestroyWindow(other, game);
    XSync(other, False);
    bool lost = false;
    const auto start = std::chrono::steady_clock::now();
    while (!lost && SecondsSince(start) < 5.0)
    {
        DrawQuarters(width, height);
        SwapWindowBuffers();
        PumpFor(50);
        lost = WindowWasLost(why);
    }
    SetLogConsoleStreams(nullptr, nullptr);
    EXPECT_TRUE(lost);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", game);
    // The request by its name, not its number.
    EXPECT_EQ(why.rfind("the X server refused ", 0), 0u) << why;
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(why[std::strlen("the X server refused ")]))) << why;
    EXPECT_NE(why.find(std::string(" on the window ") + id + ": Bad"), std::string::npos) << why;
    // Taken down with the window gone: SDL is not left waiting for it.
    DestroyGLContext();
    XCloseDisplay(other);

    const std::string text = ConsoleText(console);
    fclose(console);
    std::snprintf(id, sizeof id, "0x%lx", gone);
    const std::string said = std::string("The X server refused X_GetProperty on ") + id + " (BadWindow";
    size_t count = 0;
    for (size_t at = text.find(said); at != std::string::npos; at = text.find(said, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << text;
}
