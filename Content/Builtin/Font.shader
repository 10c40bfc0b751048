// Text quads carry positions and texture coordinates only: the colour comes
// from _Color, the coverage from the glyph atlas's alpha.
Shader "GUI/Text" {
	Properties {
		_MainTex ("Font Texture", 2D) = "white" {}
		_Color ("Text Color", Color) = (1, 1, 1, 1)
	}
	SubShader {
		Tags { "Queue" = "Transparent" }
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
		}
	}
}
