using VexelEngine;

// The batching sprite manager's seam: the sprite root asks it for a slot,
// hands the slot back and has it re-sort.
public class SpriteManager : MonoBehaviour
{
    public virtual BatchedQuad AddSprite(SpriteRoot sprite)
    {
        return null;
    }

    public virtual void RemoveSprite(SpriteRoot sprite)
    {
    }

    public virtual void SortByDrawLayer()
    {
    }
}

// One quad slot of a sprite manager's shared mesh.
public class BatchedQuad : ISpriteQuad
{
    public int drawLayer;
    protected SpriteManager m_Manager;
    protected SpriteRoot sprite;
    protected Vector3[] corners = new Vector3[4];
    protected Vector2[] texCoords = new Vector2[4];
    protected bool hidden;

    public SpriteManager Manager { get { return m_Manager; } set { m_Manager = value; } }
    public virtual SpriteRoot Sprite { get { return sprite; } set { sprite = value; } }
    public virtual Texture Texture { get { return null; } }
    public virtual Material Material { get { return null; } }
    public virtual Vector3[] Corners { get { return corners; } }
    public virtual Vector2[] TexCoords { get { return texCoords; } }
    public virtual void Setup() { }
    public virtual void PushCorners() { }
    public virtual void PushTexCoords() { }
    public virtual void PushColor(Color color) { }
    public virtual void SetHidden(bool hide) { hidden = hide; }
    public virtual bool IsHidden { get { return hidden; } }
}
