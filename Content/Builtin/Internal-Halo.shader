// Light halos: vertex colour times the render settings' halo falloff, added
// to what is behind, never writing depth. Both windings are drawn: the
// joined strips flip it from one halo to the next.
// The falloff is a global texture, so the material's own sheet does not
// have it and "all texture coordinates" would bind none: unit 0 is named.
// The falloff lies in the alpha (the built-in one is alpha-only, whose
// colour reads as black).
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
				Bind "TexCoord", TexCoord0
			}
			SetTexture [_HaloFalloff] {
				Combine primary * texture alpha, primary * texture
			}
		}
	}
	Fallback Off
}
