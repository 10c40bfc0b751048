// Image copies: the source texture as it is, over whatever is in the target.
Shader "Hidden/Internal-BlitCopy" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Lighting Off
		Cull Off
		ZWrite Off
		ZTest Always
		Fog { Mode Off }
		Blend Off
		Pass {
			BindChannels {
				Bind "Vertex", Vertex
				Bind "TexCoord", TexCoord
			}
			SetTexture [_MainTex] {
				Combine texture
			}
		}
	}
	Fallback Off
}
