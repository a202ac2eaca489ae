#pragma once
// Parameter numbers 0 to 899: every result that can be followed over time, where each one is
// read from the results record in each signal mode, its name and its unit (texts in UTF-8).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vrk {

inline constexpr int kParamCount = 900;
inline constexpr double kNotMeasured = -999.0;

// Numbers the mode of signalType feeds, in increasing order.
const std::vector<int>& ParamsOfMode(int signalType);
bool ParamFedIn(int signalType, int n);

// The value of n in the record (its bytes as stored, little-endian) for the mode; false when
// the mode does not feed n or the record is too short. The relative times 27, 31 and 37 come
// as log10 (-9 below 1e-9); a not-measured -999 stays -999.
bool ParamValue(const uint8_t* record, size_t size, int signalType, int n, double& value);

// The name of 0 to 49 as the trend window starts with it: a string table entry, or (entry 0)
// a literal; 0 and "" for the others.
int ParamNameEntry(int n);
const char* ParamLiteralName(int n);
// The catalogue's name of n >= 50, built from the band or tone; impedanceFreqs: the 38 tone
// frequencies of the record's impedance block (may be null: then 0). Empty for 880 and up.
std::string CatalogueNameText(int n, const float* impedanceFreqs);
// Reads the impedance block's tone frequencies out of a record.
std::vector<float> ImpedanceFrequencies(const uint8_t* record, size_t size);

// The unit text of n (the large-digit window's); null outside the catalogue.
const char* ParamUnitText(int n);

}  // namespace vrk
