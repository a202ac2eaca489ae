#pragma once

#include <QString>

namespace vrk {

// A double as the field shows it: general format, up to 15 significant digits, '.' as the
// decimal separator, scientific only for very large or very small magnitudes.
QString FloatToStrGeneral(double x);

}  // namespace vrk
