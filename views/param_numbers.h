#pragma once
// The parameter catalogue's names and units as the windows show them.
#include <QString>

#include "views/core/param_catalogue.h"

namespace vrk {

// Names of 0 to 49 as the trend window starts with them; empty for the others.
QString ParamBaseName(int n);
// The catalogue's name of n >= 50 (see CatalogueNameText).
QString CatalogueName(int n, const float* impedanceFreqs);
// The unit text of n (the large-digit window's); empty when it has none.
QString ParamUnit(int n);

}  // namespace vrk
