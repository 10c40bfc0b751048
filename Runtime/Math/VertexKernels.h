#pragma once
// The per-vertex and per-matrix routines of the hottest loops. They keep the
// names, argument orders and records of the handset's hand-scheduled
// routines, so every caller can rely on one contract whatever the code
// behind it: single precision, sums in the order written below, and loops
// that test their end before the body (a count of 0 does nothing).
//
// Matrices are Matrix4x4f (column by column). The vertex routines use rows
// 0 to 2: a point p becomes column 0 * p.x + column 1 * p.y + column 2 * p.z
// + column 3, a direction the same without column 3.

class Matrix4x4f;

// result = a * b (column j of result = a * column j of b). result may be the
// same storage as a or as b. Element (r, c) sums a(r, k) * b(k, c) in k order.
void MultiplyMatrices4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result);

// result[i] = a[i] * b[i] for i in [0, count).
void MultiplyMatrixArray4x4_VFP(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, int count);

// Skinning of interleaved vertex records, source and destination alike:
// position float[3]; normal float[3] (not in NoNormals); 2 copied 32-bit
// words (4 in Copy4Ints); tangent float[4] (Tangents only; w kept).
// Influence records, one per vertex: 1 bone: int index; 2 bones: float w0,
// float w1, int i0, int i1; 4 bones: float weight[4], int boneIndex[4].
// The skinning matrix is M[i] (1 bone) or the weighted sum of the bone
// matrices, weights as given (no renormalisation). Normals and tangents are
// not normalised. Every bone index must be below the number of bone matrices:
// callers check that (the kernels do not). sourceEnd is one past the last
// source record.
#define VEXEL_SKIN_KERNEL(name) \
    void name(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences, void* destination)
VEXEL_SKIN_KERNEL(s_SkinVertices_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices_NoNormals_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices_NoNormals_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices_Tangents_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices_Tangents_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices2Bones_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices2Bones_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices2Bones_NoNormals_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices2Bones_NoNormals_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices2Bones_Tangents_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices2Bones_Tangents_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices4Bones_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices4Bones_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices4Bones_NoNormals_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices4Bones_NoNormals_Copy4Ints_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices4Bones_Tangents_VFP);
VEXEL_SKIN_KERNEL(s_SkinVertices4Bones_Tangents_Copy4Ints_VFP);
#undef VEXEL_SKIN_KERNEL

using SkinKernel = void (*)(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences, void* destination);

// Transform of vertices read at a fixed stride into packed records: position
// float[3], normal float[3] (XYZN, XYZNT), N 32-bit words copied bit for bit
// from copySource (never read when N is 0), tangent float[4] (XYZNT; w kept).
// The normal lies right after the position in the source; copySource and
// tangentSource advance by the same stride. sourceEnd = source + count * stride.
#define VEXEL_STRIDED_KERNEL(name) \
    void name(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix, void* destination, int stride)
#define VEXEL_STRIDED_KERNEL_T(name)                                                                                                  \
    void name(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix, void* destination, int stride, \
              const void* tangentSource)
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_0_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_1_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_2_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_3_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_4_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZ_5_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_0_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_1_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_2_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_3_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_4_VFP);
VEXEL_STRIDED_KERNEL(s_TransformVertices_Strided_XYZN_5_VFP);
VEXEL_STRIDED_KERNEL_T(s_TransformVertices_Strided_XYZNT_0_VFP);
VEXEL_STRIDED_KERNEL_T(s_TransformVertices_Strided_XYZNT_1_VFP);
VEXEL_STRIDED_KERNEL_T(s_TransformVertices_Strided_XYZNT_2_VFP);
VEXEL_STRIDED_KERNEL_T(s_TransformVertices_Strided_XYZNT_3_VFP);
VEXEL_STRIDED_KERNEL_T(s_TransformVertices_Strided_XYZNT_4_VFP);
VEXEL_STRIDED_KERNEL_T(s_TransformVertices_Strided_XYZNT_5_VFP);
#undef VEXEL_STRIDED_KERNEL
#undef VEXEL_STRIDED_KERNEL_T

using StridedTransformKernel = void (*)(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix,
                                        void* destination, int stride);
using StridedTransformTangentKernel = void (*)(const void* source, const void* sourceEnd, const void* copySource,
                                               const Matrix4x4f* matrix, void* destination, int stride, const void* tangentSource);

// The 18 strided kernels in one table: XYZ with N = 0..5, then XYZN with
// N = 0..5, then XYZNT with N = 0..5. The XYZNT rows take the tangent source,
// so they sit in the second slot of their row; the other rows in the first.
struct StridedTransformKernelEntry
{
    StridedTransformKernel plain;
    StridedTransformTangentKernel tangents;
};
enum StridedTransformLayout
{
    kStridedXYZ = 0,
    kStridedXYZN = 1,
    kStridedXYZNT = 2
};
extern const StridedTransformKernelEntry kStridedTransformKernels[18];
inline const StridedTransformKernelEntry& GetStridedTransformKernel(StridedTransformLayout layout, int copiedWords)
{
    return kStridedTransformKernels[layout * 6 + copiedWords];
}
