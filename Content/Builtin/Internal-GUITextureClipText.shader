// Immediate-mode GUI text: the colour comes from _Color, the coverage from
// the glyph atlas's alpha, cut by the GUI clip texture; blended, no depth.
Shader "Hidden/Internal-GUITextureClipText" {
	Properties {
		_MainTex ("Font Texture", 2D) = "white" {}
		_Color ("Text Color", Color) = (1, 1, 1, 1)
	}
	SubShader {
		Lighting Off
		Cull Off
		ZWrite Off
		ZTest Always
		Fog { Mode Off }
		Blend SrcAlpha OneMinusSrcAlpha
		Pass {
			SetTexture [_MainTex] {
				ConstantColor [_Color]
				Combine constant, constant * texture
			}
			SetTexture [_GUIClipTexture] {
				Combine previous, previous * texture
			}
		}
	}
}
