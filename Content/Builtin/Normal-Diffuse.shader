// Lit by the vertex lights: _Color as the material's diffuse and ambient
// colour, times _MainTex.
Shader "Diffuse" {
	Properties {
		_Color ("Main Color", Color) = (1, 1, 1, 1)
		_MainTex ("Base (RGB)", 2D) = "white" {}
	}
	SubShader {
		Pass {
			Material {
				Diffuse [_Color]
				Ambient [_Color]
			}
			Lighting On
			SetTexture [_MainTex] {
				Combine texture * primary, texture * primary
			}
		}
	}
}
