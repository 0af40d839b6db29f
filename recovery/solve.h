// The solve of a repair: choosing independent rows of a GF(2^16) matrix and
// inverting the square matrix they make. Used by RepairFiles only; its own
// file so that it can be tested on plain matrices.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvaros::recovery {

enum class SolveResult { kSolved, kSingular, kStopped };

// The coefficients of a repair: row j holds constants[k]^exponents[j], the
// weight of missing input slice k (its constant) in recovery slice
// exponents[j]. rows x columns, row after row.
std::vector<uint16_t> RecoveryCoefficients(const std::vector<uint32_t>& exponents,
                                           const std::vector<uint16_t>& constants);

// Among the `rows` rows of `matrix` (rows x columns, row after row; rows >=
// columns), picks `columns` independent ones, *chosen in ascending order, and
// gives *inverse (columns x columns, row after row), the inverse of the
// square matrix those rows make in that order. kSingular when the rows span
// less than every column; kStopped when *running (if given) is 0, looked at
// once a column. The work grows with columns^2 * rows.
SolveResult ChooseAndInvert(const std::vector<uint16_t>& matrix, size_t rows, size_t columns,
                            const std::atomic<uint8_t>* running, std::vector<size_t>* chosen,
                            std::vector<uint16_t>* inverse);

}  // namespace kelvaros::recovery
