// Immediate-mode GUI rectangles copied as they are: texture times vertex
// colour, clipped by the GUI clip texture, written without blending.
Shader "Hidden/Internal-GUITextureBlit" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Lighting Off
		Cull Off
		ZWrite Off
		ZTest Always
		Fog { Mode Off }
		Pass {
			BindChannels {
				Bind "Vertex", Vertex
				Bind "Color", Color
				Bind "TexCoord", TexCoord
			}
			SetTexture [_MainTex] {
				Combine primary * texture, primary * texture
			}
			SetTexture [_GUIClipTexture] {
				Combine previous, previous * texture
			}
		}
	}
}
