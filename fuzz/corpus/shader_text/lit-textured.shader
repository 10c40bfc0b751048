Shader "Test/Lit" {
  Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _Offset ("Offset", Float) = (1, 2, 3)
    _Scale ("Scale", Float) = 2
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen SphereMap Matrix [_Rot] }
  }
  Category {
    Tags { "Queue" = "Transparent" }
    ZWrite Off
    SubShader {
      Tags { "Queue" = "Geometry" "RenderType"="Opaque" }
      LOD 200
      Pass {
        Name "base"
        Material { Diffuse [_Color] Ambient (0.2, 0.2, 0.2) Shininess [_Shininess] }
        Lighting On
        Blend SrcAlpha OneMinusSrcAlpha
        AlphaTest Greater 0.5
        AlphaTest Off
        Fog { Mode Linear Color (1,1,1,1) Range 10, 20 }
        Offset -1, 1.7
        SetTexture [_MainTex] { Combine texture * primary Double, texture * constant ConstantColor [_Color] }
        SetTexture [_Detail] { Matrix [_Rot] combine previous lerp(texture) One - Previous Alpha Quad }
      }
      Cull Front
      Pass { ColorMask RGB Blend Off }
      UsePass "Other/Shader/BASE"
      GrabPass { "_Grab" Name "grab" Tags { "A" = "B" } Tags { "a" = "c" } }
    }
    Fallback "Diffuse", 1
  }
  Dependency "BaseMap" = "Diffuse"
}
