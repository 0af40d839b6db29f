// Gauss-Jordan elimination over GF(2^16) with each candidate row beside its
// row of the identity.
#include "recovery/solve.h"

#include <algorithm>
#include <cstring>

#include "recovery/gf16.h"

namespace kelvaros::recovery {

std::vector<uint16_t> RecoveryCoefficients(const std::vector<uint32_t>& exponents,
                                           const std::vector<uint16_t>& constants) {
  std::vector<uint16_t> matrix(exponents.size() * constants.size());
  for (size_t j = 0; j < exponents.size(); ++j) {
    for (size_t k = 0; k < constants.size(); ++k) {
      matrix[j * constants.size() + k] = GfPower(constants[k], exponents[j]);
    }
  }
  return matrix;
}

// One pass over all candidate rows: a pivot row is only ever reduced by other
// pivot rows, so its identity part ends as its row of the inverse over the
// chosen rows alone. Rows are little-endian 16-bit words worked on by MulAdd,
// the kernel of the slices themselves.
SolveResult ChooseAndInvert(const std::vector<uint16_t>& matrix, size_t rows, size_t columns,
                            const std::atomic<uint8_t>* running, std::vector<size_t>* chosen,
                            std::vector<uint16_t>* inverse) {
  const size_t m = columns;
  const size_t r = rows;
  const size_t row_bytes = 2 * (m + r);
  std::vector<uint8_t> a(r * row_bytes, 0);
  auto at = [&](size_t j, size_t c) -> uint16_t {
    const uint8_t* p = &a[j * row_bytes + 2 * c];
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  };
  auto put = [&](size_t j, size_t c, uint16_t v) {
    uint8_t* p = &a[j * row_bytes + 2 * c];
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  };
  for (size_t j = 0; j < r; ++j) {
    for (size_t k = 0; k < m; ++k) put(j, k, matrix[j * m + k]);
    put(j, m + j, 1);
  }
  std::vector<bool> used(r, false);
  std::vector<size_t> pivots(m, 0);
  std::vector<uint8_t> scaled(row_bytes);
  for (size_t k = 0; k < m; ++k) {
    if (running != nullptr && running->load() == 0) return SolveResult::kStopped;
    size_t p = r;
    for (size_t j = 0; j < r; ++j) {
      if (!used[j] && at(j, k) != 0) {
        p = j;
        break;
      }
    }
    if (p == r) return SolveResult::kSingular;
    used[p] = true;
    pivots[k] = p;
    // Columns before k are zero in the pivot row: only the rest is worked.
    uint8_t* pivot = &a[p * row_bytes + 2 * k];
    const size_t tail = row_bytes - 2 * k;
    std::memset(scaled.data(), 0, tail);
    MulAdd(scaled.data(), pivot, tail, GfDivide(1, at(p, k)));
    std::memcpy(pivot, scaled.data(), tail);
    for (size_t j = 0; j < r; ++j) {
      const uint16_t f = at(j, k);
      if (j == p || f == 0) continue;
      MulAdd(&a[j * row_bytes + 2 * k], pivot, tail, f);
    }
  }
  std::vector<size_t> ascending(pivots);
  std::sort(ascending.begin(), ascending.end());
  inverse->assign(m * m, 0);
  for (size_t k = 0; k < m; ++k) {
    for (size_t j = 0; j < m; ++j) (*inverse)[k * m + j] = at(pivots[k], m + ascending[j]);
  }
  *chosen = ascending;
  return SolveResult::kSolved;
}

}  // namespace kelvaros::recovery
