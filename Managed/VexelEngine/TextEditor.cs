using System;
using System.Collections;

namespace VexelEngine
{
    // The editing state of one text field: the text, cursor and selection,
    // scrolling, mouse selection modes, a one-step undo and the on-screen
    // keyboard editing the field; and the editing operations scripts can use.
    public class TextEditor : IKeyboardFocusListener
    {
        public DeviceKeyboard keyboardOnScreen;
        public GUIContent content = new GUIContent();
        public GUIStyle style = GUIStyle.none;
        private string oldText;
        public int pos;
        public int selectPos;
        public int controlID;
        public Rect position;
        public bool multiline;
        public bool isPasswordField;
        public Vector2 scrollOffset = new Vector2(0, 0);
        public Vector2 graphicalCursorPos;
        public Vector2 graphicalSelectCursorPos;
        private bool m_MouseDragSelectsWholeWords;
        private int m_DblClickInitPos;
        private DblClickSnapping m_DblClickSnap;
        private bool m_JustSelected;
        private int m_iAltCursorPos = -1;
        private int oldPos;
        private int oldSelectPos;

        private static Hashtable s_Keyactions;

        public enum DblClickSnapping : byte
        {
            Words = 0,
            Paragraphs = 1,
        }

        private enum CharacterType
        {
            LetterLike = 0,
            Symbol = 1,
            WhiteSpace = 3,
        }

        private enum TextEditOp
        {
            MoveLeft, MoveRight, MoveUp, MoveDown, MoveLineStart, MoveLineEnd, MoveTextStart, MoveTextEnd, MovePageUp, MovePageDown,
            MoveGraphicalLineStart, MoveGraphicalLineEnd, MoveWordLeft, MoveWordRight, MoveParagraphForward, MoveParagraphBackward,
            MoveToStartOfNextWord, MoveToEndOfPreviousWord, SelectLeft, SelectRight, SelectUp, SelectDown, SelectTextStart, SelectTextEnd,
            SelectPageUp, SelectPageDown, ExpandSelectGraphicalLineStart, ExpandSelectGraphicalLineEnd, SelectGraphicalLineStart,
            SelectGraphicalLineEnd, SelectWordLeft, SelectWordRight, SelectToEndOfPreviousWord, SelectToStartOfNextWord,
            SelectParagraphBackward, SelectParagraphForward, Delete, Backspace, DeleteWordBack, DeleteWordForward, Cut, Copy, Paste,
            SelectAll, SelectNone,
        }

        public TextEditor()
        {
        }

        private string text { get { return content.text; } set { content.text = value; } }

        // ---------------------------------------------------------------
        // Focus, state and backup

        public void OnFocus()
        {
            if (multiline)
                pos = selectPos = 0;
            else
                SelectAll();
        }

        public void OnLostFocus()
        {
            scrollOffset = new Vector2(0, 0);
        }

        private void ClearCursorPos()
        {
            m_iAltCursorPos = -1;
        }

        public void ClampPos()
        {
            int length = text.Length;
            if (pos < 0)
                pos = 0;
            else if (pos > length)
                pos = length;
            if (selectPos < 0)
                selectPos = 0;
            else if (selectPos > length)
                selectPos = length;
            if (m_iAltCursorPos > length)
                m_iAltCursorPos = length;
        }

        public void SaveBackup()
        {
            oldText = text;
            oldPos = pos;
            oldSelectPos = selectPos;
        }

        public void Undo()
        {
            text = oldText;
            pos = oldPos;
            selectPos = oldSelectPos;
        }

        public bool hasSelection { get { return pos != selectPos; } }

        private void LowerToLength()
        {
            int length = text.Length;
            if (pos > length)
                pos = length;
            if (selectPos > length)
                selectPos = length;
        }

        public string SelectedText
        {
            get
            {
                LowerToLength();
                if (pos == selectPos)
                    return "";
                int min = Math.Min(pos, selectPos);
                return text.Substring(min, Math.Max(pos, selectPos) - min);
            }
        }

        public bool CanPaste()
        {
            return GUIUtility.systemCopyBuffer.Length != 0;
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            int p = style.GetCursorStringIndex(position, content, cursorPosition + scrollOffset);
            return p < Math.Max(pos, selectPos) && p > Math.Min(pos, selectPos);
        }

        // ---------------------------------------------------------------
        // Editing

        public bool DeleteSelection()
        {
            LowerToLength();
            if (pos == selectPos)
                return false;
            int min = Math.Min(pos, selectPos), max = Math.Max(pos, selectPos);
            text = text.Substring(0, min) + text.Substring(max, text.Length - max);
            pos = selectPos = min;
            ClearCursorPos();
            return true;
        }

        public void ReplaceSelection(string replace)
        {
            DeleteSelection();
            text = text.Insert(pos, replace);
            selectPos = pos += replace.Length;
            ClearCursorPos();
        }

        public void Insert(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool Delete()
        {
            if (pos != selectPos)
            {
                DeleteSelection();
                return true;
            }
            if (pos >= text.Length)
                return false;
            text = text.Remove(pos, 1);
            return true;
        }

        public bool Backspace()
        {
            if (pos != selectPos)
            {
                DeleteSelection();
                return true;
            }
            if (pos < 1)
                return false;
            text = text.Remove(pos - 1, 1);
            selectPos = pos = pos - 1;
            ClearCursorPos();
            return true;
        }

        public bool DeleteWordBack()
        {
            if (pos != selectPos)
            {
                DeleteSelection();
                return true;
            }
            int p = FindEndOfPreviousWord(pos);
            if (p == pos)
                return false;
            text = text.Remove(p, pos - p);
            selectPos = pos = p;
            return true;
        }

        public bool DeleteWordForward()
        {
            if (pos != selectPos)
            {
                DeleteSelection();
                return true;
            }
            int p = FindStartOfNextWord(pos);
            if (pos >= text.Length)
                return false;
            text = text.Remove(pos, p - pos);
            return true;
        }

        public void Copy()
        {
            if (pos == selectPos || isPasswordField)
                return;
            int min = Math.Min(pos, selectPos);
            GUIUtility.systemCopyBuffer = text.Substring(min, Math.Max(pos, selectPos) - min);
        }

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (pasted == null || pasted.Length == 0)
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        public void MoveSelectionToAltCursor()
        {
            if (m_iAltCursorPos == -1)
                return;
            int p = m_iAltCursorPos;
            string moved = SelectedText;
            text = text.Insert(p, moved);
            if (p < pos)
            {
                pos += moved.Length;
                selectPos += moved.Length;
            }
            DeleteSelection();
            selectPos = pos = p;
            ClearCursorPos();
        }

        // ---------------------------------------------------------------
        // Cursor moves

        public void MoveLeft()
        {
            ClearCursorPos();
            if (pos == selectPos)
            {
                pos--;
                if (pos < 0)
                    pos = 0;
                selectPos = pos;
            }
            else if (pos > selectPos)
                pos = selectPos;
            else
                selectPos = pos;
        }

        public void MoveRight()
        {
            ClearCursorPos();
            if (pos == selectPos)
            {
                pos++;
                ClampPos();
                selectPos = pos;
            }
            else if (pos > selectPos)
                selectPos = pos;
            else
                pos = selectPos;
        }

        public void MoveUp()
        {
            if (selectPos < pos)
                selectPos = pos;
            else
                pos = selectPos;
            GrabGraphicalCursorPos();
            graphicalCursorPos.y -= 1;
            pos = selectPos = style.GetCursorStringIndex(position, content, graphicalCursorPos);
            if (pos <= 0)
                ClearCursorPos();
        }

        public void MoveDown()
        {
            if (selectPos > pos)
                selectPos = pos;
            else
                pos = selectPos;
            GrabGraphicalCursorPos();
            graphicalCursorPos.y += style.lineHeight + 5;
            pos = selectPos = style.GetCursorStringIndex(position, content, graphicalCursorPos);
            if (pos == text.Length)
                ClearCursorPos();
        }

        public void MoveLineStart()
        {
            int p = Math.Min(selectPos, pos);
            while (p > 0 && text[p - 1] != '\n')
                p--;
            selectPos = pos = p;
        }

        public void MoveLineEnd()
        {
            int p = Math.Max(selectPos, pos);
            int length = text.Length;
            while (p < length && text[p] != '\n')
                p++;
            selectPos = pos = p;
        }

        public void MoveGraphicalLineStart()
        {
            pos = selectPos = GetGraphicalLineStart(Math.Min(pos, selectPos));
        }

        public void MoveGraphicalLineEnd()
        {
            pos = selectPos = GetGraphicalLineEnd(Math.Max(pos, selectPos));
        }

        public void MoveTextStart()
        {
            selectPos = pos = 0;
        }

        public void MoveTextEnd()
        {
            selectPos = pos = text.Length;
        }

        // A start before the text's beginning finds no line feed.
        private int LastLineFeedAtOrBefore(int index)
        {
            if (index < 0)
                return -1;
            return text.LastIndexOf('\n', Math.Min(index, text.Length - 1));
        }

        private int FirstLineFeedAtOrAfter(int index)
        {
            if (index >= text.Length)
                return -1;
            return text.IndexOf('\n', Math.Max(index, 0));
        }

        private int IndexOfEndOfLine(int startPos)
        {
            int p = FirstLineFeedAtOrAfter(startPos);
            return p == -1 ? text.Length : p;
        }

        public void MoveParagraphForward()
        {
            pos = pos > selectPos ? pos : selectPos;
            if (pos < text.Length)
                selectPos = pos = IndexOfEndOfLine(pos + 1);
        }

        public void MoveParagraphBackward()
        {
            pos = pos < selectPos ? pos : selectPos;
            if (pos > 1)
                selectPos = pos = LastLineFeedAtOrBefore(pos - 2) + 1;
            else
                selectPos = pos = 0;
        }

        public void MoveWordRight()
        {
            pos = pos > selectPos ? pos : selectPos;
            pos = selectPos = FindNextSeperator(pos);
            ClearCursorPos();
        }

        public void MoveToStartOfNextWord()
        {
            ClearCursorPos();
            if (pos != selectPos)
            {
                MoveRight();
                return;
            }
            pos = selectPos = FindStartOfNextWord(pos);
        }

        public void MoveToEndOfPreviousWord()
        {
            ClearCursorPos();
            if (pos != selectPos)
            {
                MoveLeft();
                return;
            }
            pos = selectPos = FindEndOfPreviousWord(pos);
        }

        public void MoveWordLeft()
        {
            pos = pos < selectPos ? pos : selectPos;
            pos = FindPrevSeperator(pos);
            selectPos = pos;
        }

        // ---------------------------------------------------------------
        // Selection

        public void SelectLeft()
        {
            if (m_JustSelected && pos > selectPos)
            {
                int t = pos;
                pos = selectPos;
                selectPos = t;
            }
            m_JustSelected = false;
            pos--;
            if (pos < 0)
                pos = 0;
        }

        public void SelectRight()
        {
            if (m_JustSelected && pos < selectPos)
            {
                int t = pos;
                pos = selectPos;
                selectPos = t;
            }
            m_JustSelected = false;
            pos++;
            int length = text.Length;
            if (pos > length)
                pos = length;
        }

        public void SelectUp()
        {
            GrabGraphicalCursorPos();
            graphicalCursorPos.y -= 1;
            pos = style.GetCursorStringIndex(position, content, graphicalCursorPos);
        }

        public void SelectDown()
        {
            GrabGraphicalCursorPos();
            graphicalCursorPos.y += style.lineHeight + 5;
            pos = style.GetCursorStringIndex(position, content, graphicalCursorPos);
        }

        public void SelectTextEnd()
        {
            pos = text.Length;
        }

        public void SelectTextStart()
        {
            pos = 0;
        }

        public void MouseDragSelectsWholeWords(bool on)
        {
            m_MouseDragSelectsWholeWords = on;
            m_DblClickInitPos = pos;
        }

        public void DblClickSnap(DblClickSnapping snapping)
        {
            m_DblClickSnap = snapping;
        }

        private int GetGraphicalLineStart(int p)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, p);
            point.x = 0;
            return style.GetCursorStringIndex(position, content, point);
        }

        private int GetGraphicalLineEnd(int p)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, p);
            point.x += 5000;
            return style.GetCursorStringIndex(position, content, point);
        }

        private int FindNextSeperator(int startPos)
        {
            int length = text.Length;
            while (startPos < length && !IsLetterLikeChar(text[startPos]))
                startPos++;
            while (startPos < length && IsLetterLikeChar(text[startPos]))
                startPos++;
            return startPos;
        }

        private static bool IsLetterLikeChar(char c)
        {
            return char.IsLetterOrDigit(c) || c == '\'';
        }

        private int FindPrevSeperator(int startPos)
        {
            startPos--;
            while (startPos > 0 && !IsLetterLikeChar(text[startPos]))
                startPos--;
            while (startPos >= 0 && IsLetterLikeChar(text[startPos]))
                startPos--;
            return startPos + 1;
        }

        public void SelectWordRight()
        {
            ClearCursorPos();
            int cachedPos = selectPos;
            if (pos < selectPos)
            {
                selectPos = pos;
                MoveWordRight();
                selectPos = cachedPos;
                pos = pos < selectPos ? pos : selectPos;
                return;
            }
            selectPos = pos;
            MoveWordRight();
            selectPos = cachedPos;
        }

        public void SelectWordLeft()
        {
            ClearCursorPos();
            int cachedPos = selectPos;
            if (pos > selectPos)
            {
                selectPos = pos;
                MoveWordLeft();
                selectPos = cachedPos;
                pos = pos > selectPos ? pos : selectPos;
                return;
            }
            selectPos = pos;
            MoveWordLeft();
            selectPos = cachedPos;
        }

        public void ExpandSelectGraphicalLineStart()
        {
            ClearCursorPos();
            if (pos < selectPos)
                pos = GetGraphicalLineStart(pos);
            else
            {
                int temp = pos;
                pos = GetGraphicalLineStart(selectPos);
                selectPos = temp;
            }
        }

        public void ExpandSelectGraphicalLineEnd()
        {
            ClearCursorPos();
            if (pos > selectPos)
                pos = GetGraphicalLineEnd(pos);
            else
            {
                int temp = pos;
                pos = GetGraphicalLineEnd(selectPos);
                selectPos = temp;
            }
        }

        public void SelectGraphicalLineStart()
        {
            ClearCursorPos();
            pos = GetGraphicalLineStart(pos);
        }

        public void SelectGraphicalLineEnd()
        {
            ClearCursorPos();
            pos = GetGraphicalLineEnd(pos);
        }

        public void SelectParagraphForward()
        {
            ClearCursorPos();
            bool wasBehind = pos < selectPos;
            if (pos < text.Length)
            {
                pos = IndexOfEndOfLine(pos + 1);
                if (wasBehind && pos > selectPos)
                    pos = selectPos;
            }
        }

        public void SelectParagraphBackward()
        {
            ClearCursorPos();
            bool wasInFront = pos > selectPos;
            if (pos > 1)
            {
                pos = LastLineFeedAtOrBefore(pos - 2) + 1;
                if (wasInFront && pos < selectPos)
                    pos = selectPos;
            }
            else
                selectPos = pos = 0;
        }

        public void SelectCurrentWord()
        {
            ClearCursorPos();
            int length = text.Length;
            selectPos = pos;
            if (length == 0)
                return;
            if (pos >= length)
                pos = length - 1;
            if (selectPos >= length)
                selectPos = length - 1;
            pos = FindEndOfClassification(pos, +1);
            selectPos = FindEndOfClassification(selectPos, -1);
            m_JustSelected = true;
        }

        private int FindEndOfClassification(int p, int dir)
        {
            int length = text.Length;
            if (p >= length || p < 0)
                return p;
            CharacterType t = ClassifyChar(text[p]);
            do
            {
                p += dir;
                if (p < 0)
                    return 0;
                if (p >= length)
                    return length;
            }
            while (ClassifyChar(text[p]) == t);
            if (dir == 1)
                return p;
            return p + 1;
        }

        public void SelectCurrentParagraph()
        {
            ClearCursorPos();
            int length = text.Length;
            if (pos < length)
            {
                int p = FirstLineFeedAtOrAfter(pos);
                pos = p == -1 ? length : p + 1;
            }
            if (selectPos != 0)
                selectPos = LastLineFeedAtOrBefore(selectPos - 1) + 1;
        }

        public void SelectAll()
        {
            pos = 0;
            selectPos = text.Length;
            ClearCursorPos();
        }

        public void SelectNone()
        {
            selectPos = pos;
            ClearCursorPos();
        }

        public void SelectToEndOfPreviousWord()
        {
            ClearCursorPos();
            pos = FindEndOfPreviousWord(pos);
        }

        public void SelectToStartOfNextWord()
        {
            ClearCursorPos();
            pos = FindStartOfNextWord(pos);
        }

        private CharacterType ClassifyChar(char c)
        {
            if (char.IsWhiteSpace(c))
                return CharacterType.WhiteSpace;
            if (char.IsLetterOrDigit(c) || c == '\'')
                return CharacterType.LetterLike;
            return CharacterType.Symbol;
        }

        public int FindStartOfNextWord(int p)
        {
            int length = text.Length;
            if (p == length)
                return p;
            char c = text[p];
            CharacterType t = ClassifyChar(c);
            if (t != CharacterType.WhiteSpace)
            {
                p++;
                while (p < length && ClassifyChar(text[p]) == t)
                    p++;
            }
            else if (c == '\t' || c == '\n')
                return p + 1;
            if (p == length)
                return p;
            c = text[p];
            if (c == ' ')
            {
                while (p < length && char.IsWhiteSpace(text[p]))
                    p++;
            }
            return p;
        }

        public int FindEndOfPreviousWord(int p)
        {
            if (p == 0)
                return p;
            p--;
            while (p > 0 && text[p] == ' ')
                p--;
            CharacterType t = ClassifyChar(text[p]);
            if (t != CharacterType.WhiteSpace)
            {
                while (p > 0 && ClassifyChar(text[p - 1]) == t)
                    p--;
            }
            return p;
        }

        // ---------------------------------------------------------------
        // Mouse

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            selectPos = style.GetCursorStringIndex(position, content, cursorPosition + scrollOffset);
            if (!Event.current.shift)
                pos = selectPos;
            ClampPos();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            m_iAltCursorPos = style.GetCursorStringIndex(position, content, cursorPosition + scrollOffset);
            ClampPos();
        }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            int p = style.GetCursorStringIndex(position, content, cursorPosition + scrollOffset);
            if (!m_MouseDragSelectsWholeWords)
            {
                pos = p;
                return;
            }
            int length = text.Length;
            if (m_DblClickSnap == DblClickSnapping.Words)
            {
                if (p < m_DblClickInitPos)
                {
                    pos = FindEndOfClassification(p, -1);
                    selectPos = FindEndOfClassification(m_DblClickInitPos, +1);
                }
                else
                {
                    if (p >= length)
                        p = length - 1;
                    pos = FindEndOfClassification(p, +1);
                    selectPos = FindEndOfClassification(m_DblClickInitPos - 1, -1);
                }
                return;
            }
            // Paragraphs: a search that would start before the text finds no
            // line feed; a backward drag keeps the whole first paragraph,
            // its line feed included, as a forward drag does.
            if (p < m_DblClickInitPos)
            {
                pos = p <= 0 ? 0 : LastLineFeedAtOrBefore(p - 2) + 1;
                int lf = FirstLineFeedAtOrAfter(m_DblClickInitPos);
                selectPos = lf == -1 ? length : lf + 1;
            }
            else
            {
                if (p >= length)
                    pos = length;
                else
                {
                    int lf = FirstLineFeedAtOrAfter(p + 1);
                    pos = lf == -1 ? length : lf + 1;
                }
                selectPos = LastLineFeedAtOrBefore(m_DblClickInitPos - 2) + 1;
            }
        }

        // ---------------------------------------------------------------
        // Keys

        private static void MapKey(string key, TextEditOp action)
        {
            s_Keyactions[Event.KeyboardEvent(key)] = action;
        }

        private void InitKeyActions()
        {
            if (s_Keyactions != null)
                return;
            s_Keyactions = new Hashtable();
            MapKey("left", TextEditOp.MoveLeft);
            MapKey("right", TextEditOp.MoveRight);
            MapKey("up", TextEditOp.MoveUp);
            MapKey("down", TextEditOp.MoveDown);
            MapKey("#left", TextEditOp.SelectLeft);
            MapKey("#right", TextEditOp.SelectRight);
            MapKey("#up", TextEditOp.SelectUp);
            MapKey("#down", TextEditOp.SelectDown);
            MapKey("delete", TextEditOp.Delete);
            MapKey("backspace", TextEditOp.Backspace);
            MapKey("#backspace", TextEditOp.Backspace);
            int platform = (int)Application.platform;
            if (platform == 2 || platform == 5 || platform == 7)
            {
                MapKey("%left", TextEditOp.MoveGraphicalLineStart);
                MapKey("%right", TextEditOp.MoveGraphicalLineEnd);
                MapKey("&left", TextEditOp.MoveWordLeft);
                MapKey("&right", TextEditOp.MoveWordRight);
                MapKey("&up", TextEditOp.MoveParagraphBackward);
                MapKey("&down", TextEditOp.MoveParagraphForward);
                MapKey("^left", TextEditOp.MoveToEndOfPreviousWord);
                MapKey("^right", TextEditOp.MoveToStartOfNextWord);
                MapKey("pgup", TextEditOp.MoveParagraphBackward);
                MapKey("pgdown", TextEditOp.MoveParagraphForward);
                MapKey("#^left", TextEditOp.SelectToEndOfPreviousWord);
                MapKey("#^right", TextEditOp.SelectToStartOfNextWord);
                MapKey("#&up", TextEditOp.SelectParagraphBackward);
                MapKey("#&down", TextEditOp.SelectParagraphForward);
                MapKey("#home", TextEditOp.SelectGraphicalLineStart);
                MapKey("#end", TextEditOp.SelectGraphicalLineEnd);
                MapKey("^delete", TextEditOp.DeleteWordForward);
                MapKey("^backspace", TextEditOp.DeleteWordBack);
                MapKey("^a", TextEditOp.SelectAll);
                MapKey("^x", TextEditOp.Cut);
                MapKey("^c", TextEditOp.Copy);
                MapKey("^v", TextEditOp.Paste);
                MapKey("#delete", TextEditOp.Cut);
                MapKey("^insert", TextEditOp.Copy);
                MapKey("#insert", TextEditOp.Paste);
            }
            else
            {
                MapKey("^left", TextEditOp.MoveGraphicalLineStart);
                MapKey("^right", TextEditOp.MoveGraphicalLineEnd);
                MapKey("^up", TextEditOp.MoveWordLeft);
                MapKey("^down", TextEditOp.MoveWordRight);
                MapKey("^#up", TextEditOp.MoveParagraphBackward);
                MapKey("^#down", TextEditOp.MoveParagraphForward);
                MapKey("&left", TextEditOp.MoveGraphicalLineStart);
                MapKey("&right", TextEditOp.MoveGraphicalLineEnd);
                MapKey("&up", TextEditOp.MoveTextStart);
                MapKey("&down", TextEditOp.MoveTextEnd);
                MapKey("#home", TextEditOp.SelectTextStart);
                MapKey("#end", TextEditOp.SelectTextEnd);
                MapKey("#^left", TextEditOp.ExpandSelectGraphicalLineStart);
                MapKey("#^right", TextEditOp.ExpandSelectGraphicalLineEnd);
                MapKey("#&up", TextEditOp.SelectParagraphBackward);
                MapKey("#&down", TextEditOp.SelectParagraphForward);
                MapKey("#&left", TextEditOp.SelectWordLeft);
                MapKey("#&right", TextEditOp.SelectWordRight);
                MapKey("#^home", TextEditOp.SelectParagraphBackward);
                MapKey("#^end", TextEditOp.SelectParagraphForward);
                MapKey("#%left", TextEditOp.ExpandSelectGraphicalLineStart);
                MapKey("#%right", TextEditOp.ExpandSelectGraphicalLineEnd);
                MapKey("#%up", TextEditOp.SelectTextStart);
                MapKey("#%down", TextEditOp.SelectTextEnd);
                MapKey("%a", TextEditOp.SelectAll);
                MapKey("%x", TextEditOp.Cut);
                MapKey("%c", TextEditOp.Copy);
                MapKey("%v", TextEditOp.Paste);
                MapKey("^d", TextEditOp.Delete);
                MapKey("^h", TextEditOp.Backspace);
                MapKey("^b", TextEditOp.MoveLeft);
                MapKey("^f", TextEditOp.MoveRight);
                MapKey("^a", TextEditOp.MoveLineStart);
                MapKey("^e", TextEditOp.MoveLineEnd);
                MapKey("&delete", TextEditOp.DeleteWordForward);
                MapKey("&backspace", TextEditOp.DeleteWordBack);
            }
        }

        public bool HandleKeyEvent(Event e)
        {
            InitKeyActions();
            EventModifiers m = e.modifiers;
            e.modifiers &= ~EventModifiers.CapsLock;
            try
            {
                if (s_Keyactions.Contains(e))
                {
                    TextEditOp op = (TextEditOp)s_Keyactions[e];
                    PerformOperation(op);
                    return true;
                }
                return false;
            }
            finally
            {
                e.modifiers = m;
            }
        }

        private bool PerformOperation(TextEditOp operation)
        {
            switch (operation)
            {
                case TextEditOp.MoveLeft: MoveLeft(); break;
                case TextEditOp.MoveRight: MoveRight(); break;
                case TextEditOp.MoveUp: MoveUp(); break;
                case TextEditOp.MoveDown: MoveDown(); break;
                case TextEditOp.MoveLineStart: MoveLineStart(); break;
                case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
                case TextEditOp.MoveTextStart: MoveTextStart(); break;
                case TextEditOp.MoveTextEnd: MoveTextEnd(); break;
                case TextEditOp.MoveGraphicalLineStart: MoveGraphicalLineStart(); break;
                case TextEditOp.MoveGraphicalLineEnd: MoveGraphicalLineEnd(); break;
                case TextEditOp.MoveWordLeft: MoveWordLeft(); break;
                case TextEditOp.MoveWordRight: MoveWordRight(); break;
                case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
                case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
                case TextEditOp.MoveToStartOfNextWord: MoveToStartOfNextWord(); break;
                case TextEditOp.MoveToEndOfPreviousWord: MoveToEndOfPreviousWord(); break;
                case TextEditOp.SelectLeft: SelectLeft(); break;
                case TextEditOp.SelectRight: SelectRight(); break;
                case TextEditOp.SelectUp: SelectUp(); break;
                case TextEditOp.SelectDown: SelectDown(); break;
                case TextEditOp.SelectTextStart: SelectTextStart(); break;
                case TextEditOp.SelectTextEnd: SelectTextEnd(); break;
                case TextEditOp.ExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); break;
                case TextEditOp.ExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); break;
                case TextEditOp.SelectGraphicalLineStart: SelectGraphicalLineStart(); break;
                case TextEditOp.SelectGraphicalLineEnd: SelectGraphicalLineEnd(); break;
                case TextEditOp.SelectWordLeft: SelectWordLeft(); break;
                case TextEditOp.SelectWordRight: SelectWordRight(); break;
                case TextEditOp.SelectToEndOfPreviousWord: SelectToEndOfPreviousWord(); break;
                case TextEditOp.SelectToStartOfNextWord: SelectToStartOfNextWord(); break;
                case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
                case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
                case TextEditOp.Delete: return Delete();
                case TextEditOp.Backspace: return Backspace();
                case TextEditOp.DeleteWordBack: return DeleteWordBack();
                case TextEditOp.DeleteWordForward: return DeleteWordForward();
                case TextEditOp.Cut: return Cut();
                case TextEditOp.Copy: Copy(); break;
                case TextEditOp.Paste: return Paste();
                case TextEditOp.SelectAll: SelectAll(); break;
                case TextEditOp.SelectNone: SelectNone(); break;
                default:
                    Debug.Log("Unimplemented: " + operation);
                    break;
            }
            return false;
        }

        // ---------------------------------------------------------------
        // Drawing

        public void DrawCursor(string newText)
        {
            string realText = text;
            string composition = GUIUtility.compositionString;
            if (composition.Length > 0)
                text = newText.Substring(0, pos) + composition + newText.Substring(selectPos);
            else
                text = newText;
            graphicalCursorPos = style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, pos);
            float lineHeight = style.lineHeight;
            GUIUtility.textFieldCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + lineHeight);
            Rect r = style.padding.Remove(position);
            Vector2 contentSize = style.CalcSize(content);
            if (contentSize.x < r.width)
                scrollOffset.x = 0;
            else
            {
                if (scrollOffset.x + r.width < graphicalCursorPos.x + 1)
                    scrollOffset.x = graphicalCursorPos.x - r.width;
                if (graphicalCursorPos.x < scrollOffset.x + style.padding.left)
                    scrollOffset.x = graphicalCursorPos.x - style.padding.left;
            }
            if (contentSize.y < r.height)
                scrollOffset.y = 0;
            else
            {
                if (scrollOffset.y + r.height + style.padding.top < graphicalCursorPos.y + lineHeight)
                    scrollOffset.y = graphicalCursorPos.y - r.height - style.padding.top + lineHeight;
                if (graphicalCursorPos.y < scrollOffset.y + style.padding.top)
                    scrollOffset.y = graphicalCursorPos.y - style.padding.top;
            }
            if (scrollOffset.y > 0 && contentSize.y - scrollOffset.y < r.height)
                scrollOffset.y = contentSize.y - r.height - style.padding.top - style.padding.bottom;
            scrollOffset.y = scrollOffset.y < 0 ? 0 : scrollOffset.y;
            style.contentOffset = -scrollOffset;
            style.clipOffset = scrollOffset;
            if (composition.Length > 0)
                style.DrawWithTextSelection(position, content, controlID, pos, pos + composition.Length, true);
            else
                style.DrawWithTextSelection(position, content, controlID, pos, selectPos);
            if (m_iAltCursorPos != -1)
                style.DrawCursor(position, content, controlID, m_iAltCursorPos);
            style.contentOffset = new Vector2(0, 0);
            style.clipOffset = new Vector2(0, 0);
            text = realText;
        }

        private void GrabGraphicalCursorPos()
        {
            graphicalCursorPos = style.GetCursorPixelPosition(position, content, pos);
            graphicalSelectCursorPos = style.GetCursorPixelPosition(position, content, selectPos);
        }
    }
}
