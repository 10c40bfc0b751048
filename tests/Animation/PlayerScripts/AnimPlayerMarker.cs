// The level's script assembly; the animation player test drives everything
// from C++.
public class AnimPlayerMarker
{
}
