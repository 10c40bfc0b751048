// Immediate-mode GUI rectangles: texture times vertex colour (white leaves
// the texture as it is), with the alpha cut by the GUI clip texture, whose
// coordinates the engine generates from positions; blended, no depth.
Shader "Hidden/Internal-GUITextureClip" {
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
				Combine primary * texture, primary * texture
			}
			SetTexture [_GUIClipTexture] {
				Combine previous, previous * texture
			}
		}
	}
}
