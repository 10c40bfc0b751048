// Screen rectangles: vertex colour times texture, doubled so that a tint of
// 0.5 leaves the texture as it is; blended over everything, no depth.
Shader "Hidden/Internal-GUITexture" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Lighting Off
		Cull Off
		ZWrite Off
		ZTest Always
		Fog { Mode Off }
		Blend SrcAlpha OneMinusSrcAlpha
		Pass {
			BindChannels {
				Bind "Vertex", Vertex
				Bind "Color", Color
				Bind "TexCoord", TexCoord
			}
			SetTexture [_MainTex] {
				Combine primary * texture Double, primary * texture Double
			}
		}
	}
}
