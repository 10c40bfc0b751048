Shader "Fuzz/Simple" {
  Properties { _Color ("Color", Color) = (1, 1, 1, 1) }
  SubShader {
    Pass {
      Color [_Color]
      ZTest LEqual
      SetTexture [_MainTex] { combine texture * primary }
    }
  }
  Fallback Off
}
