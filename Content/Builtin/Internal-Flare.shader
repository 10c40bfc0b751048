// Lens flares: vertex colour times the flare's texture, added to what is
// behind. No depth test: whether the source is hidden is the manager's ray.
// The texture is a global property, so the material's own sheet does not
// have it and "all texture coordinates" would bind none: unit 0 is named.
Shader "Hidden/Internal-Flare" {
	SubShader {
		Tags { "RenderType" = "Overlay" }
		Lighting Off
		Cull Off
		ZWrite Off
		ZTest Always
		Fog { Mode Off }
		Blend One One
		Pass {
			BindChannels {
				Bind "Vertex", Vertex
				Bind "Color", Color
				Bind "TexCoord", TexCoord0
			}
			SetTexture [_FlareTexture] {
				Combine primary * texture
			}
		}
	}
	Fallback Off
}
