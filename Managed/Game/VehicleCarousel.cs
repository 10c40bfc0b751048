using System.Collections.Generic;
using VexelEngine;

// The glow of one pedestal: its own material and the property's range.
public class PedestalGlow
{
    public Material material;
    public float high;
    public float low;
}

// The menu's turntable of vehicles: one display copy of each vehicle on a
// circle, pedestals that glow by the front vehicle's nearness, a drag that
// turns the table (twice the finger's angle) with inertia and snapping to
// the slots, and markers to pick a vehicle by touch. The vehicle nearest
// the front is the selection, sent by message to a receiver.
public class VehicleCarousel : MonoBehaviour
{
    public GameObject selectionReceiver;
    public Transform pedestalPrefab;
    public Transform markerPrefab;
    public VehicleOption[] options;
    public List<PedestalGlow> pedestalGlows;
    public AudioClip tickClip;
    public List<Transform> displayVehicles;
    public RaycastHit hit;
    public Camera inputCamera;
    public Transform floorDisk;
    public float lastTickAngle;
    public float tickStep = 16;
    public float radius = 7;
    public float displayScale = 1;
    public float slotAngle;
    public int selected = -1;
    public bool inputEnabled = true;
    public bool dragging;
    public Vector3 dragStartPoint;
    public Ray touchRay;
    public int turntableMask;
    public int markerMask;
    public float dragFollow;
    public float dragStartAngle;
    public float spinSpeed;
    public float releaseDelay;
    public bool spinning;
    public int nearestOption = -1;

    void Start()
    {
        displayVehicles = new List<Transform>();
        pedestalGlows = new List<PedestalGlow>();
        // A vehicle whose prefab a damaged level lost leaves the carousel out.
        foreach (VehicleOption option in options)
            if (!MissingParts.Check(option.vehiclePrefab, this, "vehicle prefab for '" + option.identifier + "'"))
                return;
        slotAngle = 360f / options.Length;
        Transform table = transform;
        for (int i = 0; i < options.Length; i++)
        {
            VehicleOption option = options[i];
            Transform v = (Transform)Instantiate(option.vehiclePrefab, Vector3.zero, Quaternion.identity);
            VehicleEntity entity = (VehicleEntity)v.GetComponent(GameConstants.VehicleClass);
            option.rating1 = entity.maxTargetSpeed;
            option.rating2 = entity.secondRating;
            option.rating3 = entity.startTargetSpeed;
            option.rating4 = entity.fourthRating;
            option.gauge = (ChargeGauge)v.GetComponent(GameConstants.ChargeGaugeClass);
            entity.CreateShadow();
            entity.shadow.position += Vector3.up * -0.25f;
            // The copy is for display only.
            Destroy(entity);
            if (v.rigidbody != null)
                Destroy(v.rigidbody);

            v.parent = table;
            v.localRotation = Quaternion.Euler(0, slotAngle * i, 0);
            v.position = table.position + v.right * (radius / 2);
            v.position += Vector3.up * 0.2f;
            displayVehicles.Add(v);

            Transform p = (Transform)Instantiate(pedestalPrefab);
            p.rotation = table.rotation;
            p.parent = table;
            p.localPosition = v.localPosition + Vector3.up * -0.4f;
            p.localScale = (Vector3.one + Vector3.up * -0.5f) * 2 * displayScale;
            p.parent = table.parent;

            PedestalGlow glow = new PedestalGlow();
            glow.material = p.renderer.material;
            if (i == 0)
            {
                glow.high = 1;
                glow.low = 0.2f;
            }
            else
            {
                p.localScale *= 0.7f;
                glow.high = 0.3f;
                glow.low = 0.1f;
            }
            pedestalGlows.Add(glow);

            Transform m = (Transform)Instantiate(markerPrefab);
            m.parent = v;
            m.localPosition = Vector3.zero;
            FitToDrawnBody(m, v, entity.shadow);
            option.marker = m;
        }
        if (floorDisk != null)
            floorDisk.localScale = new Vector3(radius * 1.6f, floorDisk.localScale.y, radius * 1.6f);
        RotateTo(0);
    }

    public void Select(int index)
    {
        if (selectionReceiver != null)
            selectionReceiver.SendMessage(GameConstants.VehicleSelectedMessage, options[index], SendMessageOptions.DontRequireReceiver);
        selected = index;
        for (int i = 0; i < options.Length; i++)
        {
            VehicleOption option = options[i];
            if (i == index)
            {
                option.flashPending = true;
                option.marker.gameObject.SetActiveRecursively(false);
            }
            else
            {
                option.flashPending = false;
                option.flashTime = 0;
                option.gauge.TweenTo(0, 0.25f);
                option.marker.gameObject.SetActiveRecursively(true);
            }
        }
    }

    public void RotateTo(int index)
    {
        if (selected == index)
            return;
        Vector3 e = transform.localEulerAngles;
        transform.localRotation = Quaternion.Euler(e.x, -slotAngle * index, e.z);
        lastTickAngle = transform.localEulerAngles.y;
        Select(index);
    }

    public int GetSelected()
    {
        return selected;
    }

    public void StopDrag()
    {
        dragging = false;
    }

    public void PlayTick()
    {
        GameServices.Sounds.PlayOnce(GameConstants.CarouselTickSound, tickClip);
    }

    // The marker's box is made to hold the whole drawn vehicle (the prefab's
    // box is a stand-in of no particular shape), so that a touch anywhere on
    // the vehicle picks it: every drawn part's mesh bounds, taken into the
    // marker's space, the shadow under the vehicle left out.
    static void FitToDrawnBody(Transform marker, Transform vehicle, Transform shadow)
    {
        BoxCollider box = marker.collider as BoxCollider;
        if (box == null)
            return;
        bool any = false;
        Vector3 min = Vector3.zero, max = Vector3.zero;
        foreach (Component c in vehicle.GetComponentsInChildren(typeof(MeshFilter)))
        {
            MeshFilter filter = (MeshFilter)c;
            Renderer drawn = filter.renderer;
            if (filter.sharedMesh == null || drawn == null || !drawn.enabled || IsUnder(filter.transform, shadow))
                continue;
            Bounds b = filter.sharedMesh.bounds;
            for (int k = 0; k < 8; k++)
            {
                Vector3 corner = b.center + Vector3.Scale(b.extents, new Vector3((k & 1) != 0 ? 1 : -1, (k & 2) != 0 ? 1 : -1, (k & 4) != 0 ? 1 : -1));
                Vector3 p = marker.InverseTransformPoint(filter.transform.TransformPoint(corner));
                min = any ? Vector3.Min(min, p) : p;
                max = any ? Vector3.Max(max, p) : p;
                any = true;
            }
        }
        if (!any)
            return;
        box.center = (min + max) * 0.5f;
        box.size = max - min;
    }

    static bool IsUnder(Transform t, Transform ancestor)
    {
        for (; ancestor != null && t != null; t = t.parent)
            if (t == ancestor)
                return true;
        return false;
    }

    // The option whose vehicle a touch at this screen point picks (its
    // marker is the first hit on the markers' layers); -1 for none.
    public int OptionAt(Vector3 screenPoint)
    {
        touchRay = inputCamera.ScreenPointToRay(screenPoint);
        if (!Physics.Raycast(touchRay, out hit, 100, markerMask))
            return -1;
        for (int i = 0; i < options.Length; i++)
            if (options[i].marker == hit.transform)
                return i;
        return -1;
    }

    bool Cast(int mask)
    {
        touchRay = inputCamera.ScreenPointToRay(Input.mousePosition);
        return Physics.Raycast(touchRay, out hit, 100, mask);
    }

    void Update()
    {
        float dt = Time.deltaTime;
        Transform table = transform;

        // The front is where the chosen slot's vehicle stands once the table
        // has snapped to it (-slotAngle x index): on the table's rest right,
        // half the circle out. Taken from the turning table's own forward it
        // would turn along and keep one vehicle nearest for ever.
        Quaternion rest = table.parent != null ? table.parent.rotation : Quaternion.identity;
        Vector3 front = table.position + rest * Vector3.right * (radius / 2);
        float nearestQ = 1000;
        int nearest = -1;
        for (int i = 0; i < displayVehicles.Count; i++)
        {
            Transform v = displayVehicles[i];
            if (i == selected)
                v.Rotate(0, dt * 50, 0);
            else
                v.localRotation = Quaternion.Lerp(v.localRotation, Quaternion.Euler(0, slotAngle * i, 0), dt * 5);
            float q = Vector3.Distance(front, v.position) / 10;
            float k = Mathf.Pow(1 - q, 4);
            v.localScale = Vector3.Lerp(v.localScale, Vector3.one * (k + 0.8f) * displayScale, dt * 10);
            Vector3 lp = v.localPosition;
            v.localPosition = Vector3.Lerp(lp, new Vector3(lp.x, -0.8f * k, lp.z), dt * 5);
            if (q < nearestQ)
            {
                nearestQ = q;
                nearest = i;
            }
        }

        float t = Mathf.Clamp01(1 - (nearestQ - 0.14f) / 0.5f);
        foreach (PedestalGlow g in pedestalGlows)
        {
            float current = g.material.GetFloat(GameConstants.GlowProperty);
            float target = Mathf.Lerp(g.low, g.high, t);
            float value = target < current ? Mathf.Lerp(current, target, dt * 10) : Mathf.Lerp(current, target, dt * 1);
            g.material.SetFloat(GameConstants.GlowProperty, value);
        }

        if (nearest >= 0 && nearest != nearestOption)
        {
            Select(nearest);
            nearestOption = nearest;
        }

        // An ending's notice shows over a screen that takes no press.
        if (!inputEnabled || LevelLoadRunner.IsEnding)
        {
            dragging = false;
        }
        else if (Input.GetMouseButtonDown(0) && inputCamera != null)
        {
            int picked = OptionAt(Input.mousePosition);
            if (picked >= 0)
                Select(options[picked].levelNumber - 1);
            if (!dragging && Cast(turntableMask))
            {
                dragStartPoint = hit.point;
                dragStartAngle = table.localEulerAngles.y;
                dragging = true;
                lastTickAngle = dragStartAngle;
            }
        }
        if (Input.GetMouseButtonUp(0))
            dragging = false;

        if (dragging)
        {
            dragFollow = Mathf.Lerp(dragFollow, 10, dt * 10);
            if (inputCamera == null || !Cast(turntableMask))
            {
                dragging = false;
            }
            else
            {
                Vector3 c = table.position;
                Vector3 h = hit.point;
                float a0 = Mathf.Atan2(dragStartPoint.z - c.z, dragStartPoint.x - c.x) * Mathf.Rad2Deg;
                float a1 = Mathf.Atan2(h.z - c.z, h.x - c.x) * Mathf.Rad2Deg;
                float previous = table.localEulerAngles.y;
                table.localRotation = Quaternion.Lerp(table.localRotation, Quaternion.Euler(0, dragStartAngle + (a0 - a1) * 2, 0), dt * dragFollow);
                spinSpeed = Mathf.DeltaAngle(previous, table.localEulerAngles.y) / dt;
                releaseDelay = 0.01f;
            }
        }
        if (!dragging)
            Coast(dt);

        float y = table.localEulerAngles.y;
        if (Mathf.Abs(Mathf.DeltaAngle(lastTickAngle, y)) > tickStep)
        {
            lastTickAngle = y;
            PlayTick();
        }

        foreach (VehicleOption option in options)
        {
            if (!option.flashPending)
                continue;
            option.flashTime += dt;
            if (option.flashTime > 0.6f)
            {
                option.gauge.TweenTo(1, 1);
                option.flashPending = false;
            }
        }
    }

    // After a release: a fast spin coasts and slows; a slow one settles on
    // the chosen slot, or on the next slot in the spin's direction when the
    // table has just passed the chosen one.
    void Coast(float dt)
    {
        Transform table = transform;
        releaseDelay -= dt;
        if (releaseDelay < 0)
            spinSpeed = Mathf.Lerp(spinSpeed, 0, dt * 5);
        float d = Mathf.DeltaAngle(table.localEulerAngles.y, -slotAngle * selected);
        if (Mathf.Abs(spinSpeed) > 32)
        {
            table.Rotate(0, spinSpeed * dt, 0);
            spinning = true;
            return;
        }
        if (spinning)
        {
            if (Mathf.Abs(d) < 20)
            {
                if (d > 0 && spinSpeed < 0)
                    selected += 1;
                else if (d < 0 && spinSpeed > 0)
                    selected -= 1;
            }
            spinning = false;
        }
        table.localRotation = Quaternion.Lerp(table.localRotation, Quaternion.Euler(0, -slotAngle * selected, 0), dt * 3);
    }
}
