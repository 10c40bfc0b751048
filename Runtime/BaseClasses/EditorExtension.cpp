/*
 * Supplies the class registration behind EditorExtension, whose methods are all inline.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

IMPLEMENT_CLASS(EditorExtension)
