using VexelEngine;

// The race camera: follows the vehicle from behind and above along the
// course, lags sideways with how far off-centre and how fast it is, looks a
// little ahead and to the side it steers to, and keeps the view's height at
// the vehicle while the field of view changes. One rig a scene.
public class CameraRig : MonoBehaviour
{
    public Camera[] cameras;
    public RaycastHit probeHit;
    public GameObject shakeSource;
    public GameObject shakeTarget;
    public Transform target;
    public VehicleEntity vehicle;
    public LayerMask obstacleMask;
    public float distance = 20;
    public float height = 12;
    public float lookUp = 3.1f;
    public float lookAhead = 4;
    public float currentHeight;
    public float baseLookAhead;
    public float fieldOfView;
    public float frustumHeight;
    public float minFieldOfView = 30;
    public float maxFieldOfView = 35;
    public Vector3 cameraPosition;
    public float followSpeed;
    public float lateralFactor = 0.5f;
    public float steerLook;
    public float extraDistance;

    const float kDegreesToRadians = 0.017453292f;

    static CameraRig s_Instance;

    public static CameraRig Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = (CameraRig)FindObjectOfType(typeof(CameraRig));
            return s_Instance;
        }
    }

    void Awake()
    {
        frustumHeight = distance * 2 * Mathf.Tan(minFieldOfView * kDegreesToRadians / 2);
        fieldOfView = minFieldOfView;
        baseLookAhead = lookAhead;
    }

    // Sent by the world builder with the vehicle it spawned.
    public void SetTarget(Component component)
    {
        target = component.transform;
        vehicle = (VehicleEntity)target.GetComponent(typeof(VehicleEntity));
        cameraPosition = DesiredPosition();
    }

    public Vector3 DesiredPosition()
    {
        if (target == null)
        {
            Debug.Log("The camera rig has no target to follow");
            return transform.position;
        }
        return target.position + Vector3.forward * -(distance + extraDistance) + Vector3.up * currentHeight;
    }

    public void SetFieldOfView(float f)
    {
        fieldOfView = Mathf.Clamp(f, minFieldOfView, maxFieldOfView);
        if (cameras != null)
        {
            foreach (Camera c in cameras)
                c.fieldOfView = fieldOfView;
        }
        distance = frustumHeight / (2 * Mathf.Tan(fieldOfView * kDegreesToRadians / 2));
    }

    public float GetFieldOfView()
    {
        return fieldOfView;
    }

    public void Shake(float amount, float seconds)
    {
        IGameTweens tweens = GameServices.Tweens;
        tweens.Stop(shakeSource);
        tweens.ShakeRotation(shakeSource, new Vector3(amount, amount, amount), seconds, 0.05f, true);
    }

    public void ZoomPunch()
    {
        IGameTweens tweens = GameServices.Tweens;
        tweens.Stop(gameObject);
        tweens.Value(gameObject, extraDistance, 2.5f, "SetExtraDistance", 0.4f, 0, GameConstants.ZoomEase);
        tweens.Value(gameObject, 2.5f, 0, "SetExtraDistance", 1.5f, 0.5f, GameConstants.ZoomEase);
    }

    public void SetExtraDistance(float v)
    {
        extraDistance = v;
    }

    void LateUpdate()
    {
        if (shakeTarget != null && shakeSource != null)
        {
            shakeTarget.transform.localPosition = shakeSource.transform.localPosition;
            shakeTarget.transform.localRotation = shakeSource.transform.localRotation;
        }
        if (target == null || vehicle == null)
            return;
        float dt = Time.deltaTime;
        Vector3 t = target.position;
        lookAhead = Mathf.Lerp(lookAhead, Mathf.Max(-6, baseLookAhead - t.y / 4.5f), dt * 2);
        currentHeight = height;
        Vector3 desired = DesiredPosition();
        Vector3 rig = transform.position;
        float e = Mathf.Clamp((t.x - rig.x) * lateralFactor, -lateralFactor, lateralFactor);
        e = e * e * e;
        followSpeed = Mathf.Lerp(followSpeed, 1 + Mathf.Abs(e * vehicle.speed / 1.7f), dt * 5);
        cameraPosition.x = Mathf.Lerp(cameraPosition.x, desired.x, dt * followSpeed * 2);
        cameraPosition.y = desired.y;
        cameraPosition.z = desired.z;
        transform.position = cameraPosition;
        steerLook = Mathf.Lerp(steerLook, vehicle.steer * 0.25f, dt * 5);
        transform.LookAt(new Vector3(cameraPosition.x + steerLook, t.y, t.z) + Vector3.up * lookUp + Vector3.forward * lookAhead);
    }

    public void CrashView(Vector3 point)
    {
        Vector3 spot = point;
        Vector3 moveTarget = point;
        for (int i = 0; i < 50; i++)
        {
            Vector3 r = GameRandom.insideUnitSphere * 6;
            Vector3 candidate = point + r * 6;
            if (Physics.Raycast(point, r, out probeHit, 6, obstacleMask))
                continue;
            spot = candidate;
            moveTarget = candidate - r * 3;
            if (spot.y > 5 && spot.z < point.z)
                break;
        }
        transform.position = spot;
        GameServices.Tweens.MoveTo(gameObject, moveTarget, Vector3.Distance(spot, moveTarget), point, 0);
        float start = RenderSettings.fogStartDistance / 1.1f;
        RenderSettings.fogStartDistance = start;
        RenderSettings.fogEndDistance = start + 35;
    }
}
