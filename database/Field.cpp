/*
 * Turns a field type into a string constant, which the caller must not free.
 */
#include "database/Field.h"

namespace relata {

const char* fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return "String";
    case FieldType::Float: return "Float";
    case FieldType::Integer: return "Integer";
    case FieldType::Date: return "Date";
    case FieldType::Other: return "Other";
    }
    // Reached only by a value outside the enumerators.
    return "Other";
}

} // namespace relata
