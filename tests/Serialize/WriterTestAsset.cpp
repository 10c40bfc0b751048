/*
 * Defines the field order that fixes the asset's stored layout, and registers the class on demand.
 */
#include "tests/Serialize/WriterTestAsset.h"
#include "Runtime/Serialize/SerializeUtility.h"

template<class TransferFunction>
void WriterTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Number);
    TRANSFER(m_Text);
    TRANSFER(m_Values);
    TRANSFER(m_Flag);
    // Pads after the one-byte bool before the references follow.
    transfer.Align();
    TRANSFER(m_Target);
    TRANSFER(m_Links);
}

IMPLEMENT_CLASS(WriterTestAsset)
IMPLEMENT_OBJECT_SERIALIZE(WriterTestAsset)

void EnsureWriterTestAssetRegistered()
{
    // A class already in the registry is left alone, so repeated calls do no harm.
    if (Object::ClassIDToRTTI(ClassID_WriterTestAsset) == nullptr)
        InitializeClass_WriterTestAsset();
}
