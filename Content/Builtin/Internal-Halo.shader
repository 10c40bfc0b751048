// Light halos: vertex colour times the render settings' halo falloff, added
// to what is behind, never writing depth. Both windings are drawn: the
// joined strips flip it from one halo to the next.
Shader "Hidden/Internal-Halo" {
	SubShader {
		Tags { "RenderType" = "Overlay" }
		Lighting Off
		Cull Off
		ZWrite Off
		Fog { Mode Off }
		Blend One One
		Pass {
			BindChannels {
				Bind "Vertex", Vertex
				Bind "Color", Color
				Bind "TexCoord", TexCoord
			}
			SetTexture [_HaloFalloff] {
				Combine primary * texture
			}
		}
	}
	Fallback Off
}
