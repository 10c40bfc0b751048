using System;
using VexelEngine;

// The game has a pop-up panel of its own (a modal screen panel, a plain
// script) under the same name: the kit's lives in a namespace of its own so
// that both keep their names.
namespace VexelKit
{
    // A panel with two states, shown (brought in) and dismissed, that a press or
    // tap on it brings in or toggles, and that can dismiss itself when the user
    // presses outside it, on nothing, or leaves it: the kit's drop-down and
    // pop-up menu container. Shown plays the enter-forward transition,
    // dismissed the exit-forward one.
    public class PopupPanel : UIPanelBase
    {
        public TransitionList panelTransitions = new TransitionList(new LumoTransition[]
        {
            new LumoTransition(KitTexts.PanelTransitionNames[0]), new LumoTransition(KitTexts.PanelTransitionNames[1]),
            new LumoTransition(KitTexts.PanelTransitionNames[2]), new LumoTransition(KitTexts.PanelTransitionNames[3])
        });
        public int panelState;
        public bool actOnTap = true;
        public bool pressBringsIn = true;
        public bool dismissOnMiss = true;
        public bool dismissOnForeignPress;
        public bool childPressDismisses;
        public bool dismissOnLeave;
        public bool childPressBringsIn = true;
        public int initialState = 1;
        [NonSerialized] public int lastPressSerial = -1;
        [NonSerialized] public int lastPointerKind = 3;
        [NonSerialized] public int listenerKind = 3;
        [NonSerialized] UIManager.PointerListener watcher;
        [NonSerialized] bool reportedNoManager;

        const int MouseAndTouch = (int)POINTER_INFO.PointerKind.KIND_MOUSE | (int)POINTER_INFO.PointerKind.KIND_TOUCH;

        public override TransitionList Transitions { get { return panelTransitions; } }

        public static PopupPanel Create(string name, Vector3 pos)
        {
            GameObject go = KitValues.NewObject(name, pos, Quaternion.identity);
            return (PopupPanel)go.AddComponent(typeof(PopupPanel));
        }

        public static PopupPanel Create(string name, Vector3 pos, Quaternion rotation)
        {
            GameObject go = KitValues.NewObject(name, pos, rotation);
            return (PopupPanel)go.AddComponent(typeof(PopupPanel));
        }

        public int PanelState
        {
            get { return panelState; }
            set { SetPanelState(value); }
        }

        // A manager's bring-in and dismiss requests go through the state logic:
        // a request for the state the panel is in starts nothing.
        public override void StartTransition(int mode)
        {
            SetPanelState(mode == (int)TransitionMode.EnterForward || mode == (int)TransitionMode.EnterBack ? 0 : 1);
        }

        public void SetPanelState(int s)
        {
            // A destroyed panel changes no state and, above all, takes no
            // listener into the input manager's chain (its OnDestroy has
            // already taken its own out).
            if (this == null || s == panelState)
                return;
            panelState = s;
            if (dismissOnMiss || dismissOnForeignPress)
            {
                UIManager ui = UIManager.Instance;
                if (ui == null)
                {
                    // Without an input manager nobody reports presses: the panel
                    // works on, without its outside-press watch.
                    if (!reportedNoManager)
                        Debug.LogError("Pop-up panel \"" + name + "\" should watch presses outside it, but the scene has no UIManager.");
                    reportedNoManager = true;
                }
                else
                {
                    if (watcher == null)
                        watcher = WatchOutsidePress;
                    if (s == 0)
                    {
                        if ((lastPointerKind & MouseAndTouch) == lastPointerKind)
                            ui.AddPointerListener(watcher);
                        else
                            ui.AddRayListener(watcher);
                        listenerKind = lastPointerKind;
                    }
                    else
                    {
                        if ((listenerKind & MouseAndTouch) == listenerKind)
                            ui.RemovePointerListener(watcher);
                        else
                            ui.RemoveRayListener(watcher);
                    }
                }
            }
            base.StartTransition(panelState == 0 ? (int)TransitionMode.EnterForward : (int)TransitionMode.ExitForward);
        }

        public void TogglePanel()
        {
            SetPanelState(panelState == 1 ? 0 : 1);
        }

        public void ResetPanelState()
        {
            panelState = initialState;
        }

        public void Enter()
        {
            StartTransition((int)TransitionMode.EnterForward);
        }

        public void Exit()
        {
            StartTransition((int)TransitionMode.ExitForward);
        }

        public override void HandlePointer(POINTER_INFO ptr)
        {
            if (this == null || !inputEnabled)
                return;
            if (!RunPointerHandler(ref ptr))
                return;
            lastPointerKind = (int)ptr.kind;
            switch (ptr.eventKind)
            {
                case POINTER_INFO.EventKind.DOWN:
                    if (!actOnTap)
                        ReactToPress(ref ptr);
                    break;
                case POINTER_INFO.EventKind.CLICK:
                    ReactToPress(ref ptr);
                    break;
                case POINTER_INFO.EventKind.LEAVE:
                case POINTER_INFO.EventKind.UP_OUTSIDE:
                    if (PointerLeftPanel(ref ptr) && dismissOnLeave && panelState == 0)
                        SetPanelState(1);
                    break;
            }
            if (this == null)
                return;
            base.HandlePointer(ptr);
        }

        void ReactToPress(ref POINTER_INFO ptr)
        {
            if (ptr.pressSerial == lastPressSerial)
                return;
            lastPressSerial = ptr.pressSerial;
            if (ptr.forwardedByChild)
            {
                if (panelState == 1 && childPressBringsIn)
                    SetPanelState(0);
                else if (panelState == 0 && childPressDismisses)
                    SetPanelState(1);
                return;
            }
            if (pressBringsIn)
                SetPanelState(0);
            else
                TogglePanel();
        }

        // Called by the input manager with every polled record of its chain,
        // after the record's dispatch.
        public void WatchOutsidePress(POINTER_INFO ptr)
        {
            // The chain is walked as it stood when the record went out: an
            // earlier listener (another panel's dismissal, its handlers) may
            // have destroyed this panel, which then only leaves the chain.
            if (this == null)
            {
                if (UIManager.Exists && watcher != null)
                {
                    UIManager.instance.RemovePointerListener(watcher);
                    UIManager.instance.RemoveRayListener(watcher);
                }
                return;
            }
            if (ptr.eventKind != POINTER_INFO.EventKind.DOWN)
                return;
            IUIObject target = UIObjects.IsGone(ptr.currentTarget) ? null : ptr.currentTarget;
            if (target == null && dismissOnMiss)
            {
                SetPanelState(1);
                return;
            }
            if (!dismissOnForeignPress)
                return;
            Component c = target as Component;
            if (c == null || !c.transform.IsChildOf(transform))
                SetPanelState(1);
        }

        public override void OnDestroy()
        {
            base.OnDestroy();
            // A destroyed panel must not stay in the manager's chain.
            if (watcher == null || !UIManager.Exists)
                return;
            UIManager.instance.RemovePointerListener(watcher);
            UIManager.instance.RemoveRayListener(watcher);
        }
    }
}
