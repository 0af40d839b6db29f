// The repair's solve against a plain Gaussian elimination written here,
// element by element: non-singular and singular systems of every size up to
// a few dozen, more candidate rows than unknowns, and the stop flag.
#include "recovery/solve.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <vector>

#include "recovery/gf16.h"

namespace kelvaros::recovery {
namespace {

using Matrix = std::vector<uint16_t>;  // row after row

// Inverse of the n x n matrix `a` by textbook Gauss-Jordan elimination on
// [a | I], one element at a time; false when `a` is singular.
bool PlainInverse(Matrix a, size_t n, Matrix* inverse) {
  Matrix b(n * n, 0);
  for (size_t i = 0; i < n; ++i) b[i * n + i] = 1;
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    while (pivot < n && a[pivot * n + col] == 0) ++pivot;
    if (pivot == n) return false;
    for (size_t c = 0; c < n; ++c) {
      std::swap(a[pivot * n + c], a[col * n + c]);
      std::swap(b[pivot * n + c], b[col * n + c]);
    }
    const uint16_t scale = GfDivide(1, a[col * n + col]);
    for (size_t c = 0; c < n; ++c) {
      a[col * n + c] = GfMultiply(a[col * n + c], scale);
      b[col * n + c] = GfMultiply(b[col * n + c], scale);
    }
    for (size_t row = 0; row < n; ++row) {
      const uint16_t f = a[row * n + col];
      if (row == col || f == 0) continue;
      for (size_t c = 0; c < n; ++c) {
        a[row * n + c] ^= GfMultiply(f, a[col * n + c]);
        b[row * n + c] ^= GfMultiply(f, b[col * n + c]);
      }
    }
  }
  *inverse = b;
  return true;
}

// Rank of a rows x columns matrix, by plain elimination.
size_t PlainRank(Matrix a, size_t rows, size_t columns) {
  size_t rank = 0;
  for (size_t col = 0; col < columns && rank < rows; ++col) {
    size_t pivot = rank;
    while (pivot < rows && a[pivot * columns + col] == 0) ++pivot;
    if (pivot == rows) continue;
    for (size_t c = 0; c < columns; ++c) std::swap(a[pivot * columns + c], a[rank * columns + c]);
    const uint16_t scale = GfDivide(1, a[rank * columns + col]);
    for (size_t row = rank + 1; row < rows; ++row) {
      const uint16_t f = GfMultiply(a[row * columns + col], scale);
      for (size_t c = 0; c < columns; ++c) a[row * columns + c] ^= GfMultiply(f, a[rank * columns + c]);
    }
    ++rank;
  }
  return rank;
}

Matrix RandomMatrix(size_t rows, size_t columns, std::mt19937* random) {
  Matrix a(rows * columns);
  for (uint16_t& v : a) v = static_cast<uint16_t>((*random)());
  return a;
}

// The rows `chosen` of a, in that order.
Matrix RowsOf(const Matrix& a, size_t columns, const std::vector<size_t>& chosen) {
  Matrix square;
  for (size_t j : chosen) square.insert(square.end(), a.begin() + j * columns, a.begin() + (j + 1) * columns);
  return square;
}

// What a solve must give for a: kSingular exactly when the plain rank is
// short; otherwise ascending independent rows and the plain inverse of them.
void ExpectSolvedAsPlain(const Matrix& a, size_t rows, size_t columns, const char* what) {
  std::vector<size_t> chosen;
  Matrix inverse;
  const SolveResult result = ChooseAndInvert(a, rows, columns, nullptr, &chosen, &inverse);
  if (PlainRank(a, rows, columns) < columns) {
    EXPECT_EQ(result, SolveResult::kSingular) << what << ' ' << rows << 'x' << columns;
    return;
  }
  ASSERT_EQ(result, SolveResult::kSolved) << what << ' ' << rows << 'x' << columns;
  ASSERT_EQ(chosen.size(), columns);
  for (size_t i = 0; i < chosen.size(); ++i) {
    ASSERT_LT(chosen[i], rows);
    if (i > 0) {
      ASSERT_LT(chosen[i - 1], chosen[i]) << "rows not ascending";
    }
  }
  Matrix expected;
  ASSERT_TRUE(PlainInverse(RowsOf(a, columns, chosen), columns, &expected))
      << what << ": the chosen rows are dependent";
  EXPECT_EQ(inverse, expected) << what << ' ' << rows << 'x' << columns;
}

TEST(Solve, RandomSquareSystemsOfEverySize) {
  std::mt19937 random(1);
  for (size_t n = 1; n <= 40; ++n) {
    ExpectSolvedAsPlain(RandomMatrix(n, n, &random), n, n, "random");
  }
}

// The systems a repair meets: recovery slices' coefficients over missing
// slices' constants, with more recovery slices at hand than needed.
TEST(Solve, RecoveryCoefficientsOfEverySize) {
  for (size_t m = 1; m <= 40; ++m) {
    for (size_t extra : {size_t{0}, size_t{3}}) {
      std::vector<uint16_t> constants;
      for (size_t k = 0; k < m; ++k) constants.push_back(InputSliceConstant(static_cast<uint32_t>(7 * k + 2)));
      std::vector<uint32_t> exponents;
      for (size_t j = 0; j < m + extra; ++j) exponents.push_back(static_cast<uint32_t>(3 * j + 1));
      const Matrix a = RecoveryCoefficients(exponents, constants);
      ASSERT_EQ(a.size(), (m + extra) * m);
      EXPECT_EQ(a[0], GfPower(constants[0], exponents[0]));
      ExpectSolvedAsPlain(a, m + extra, m, "recovery");
    }
  }
}

// Singular systems: a repeated row, a row that is a sum of two others, a
// zero column, a zero row; with a spare independent row they solve again,
// and the dependent row is passed over.
TEST(Solve, SingularSystemsOfEverySize) {
  std::mt19937 random(2);
  for (size_t n = 2; n <= 32; ++n) {
    Matrix repeated = RandomMatrix(n, n, &random);
    std::copy(repeated.begin(), repeated.begin() + n, repeated.begin() + (n - 1) * n);
    Matrix summed = RandomMatrix(n, n, &random);
    if (n >= 3) {
      for (size_t c = 0; c < n; ++c) summed[(n - 1) * n + c] = summed[c] ^ GfMultiply(5, summed[n + c]);
    } else {
      for (size_t c = 0; c < n; ++c) summed[n + c] = GfMultiply(9, summed[c]);
    }
    Matrix zero_column = RandomMatrix(n, n, &random);
    for (size_t j = 0; j < n; ++j) zero_column[j * n + n / 2] = 0;
    Matrix zero_row = RandomMatrix(n, n, &random);
    std::fill(zero_row.begin(), zero_row.begin() + n, 0);
    for (const Matrix* a : {&repeated, &summed, &zero_column, &zero_row}) {
      std::vector<size_t> chosen;
      Matrix inverse;
      EXPECT_EQ(ChooseAndInvert(*a, n, n, nullptr, &chosen, &inverse), SolveResult::kSingular) << n;
      ExpectSolvedAsPlain(*a, n, n, "singular");
    }
    // One more random row makes the repeated-row system solvable.
    Matrix spare = repeated;
    const Matrix row = RandomMatrix(1, n, &random);
    spare.insert(spare.end(), row.begin(), row.end());
    ExpectSolvedAsPlain(spare, n + 1, n, "spare row");
  }
}

// Small fields of values (0 and 1 only) make dependence common: every
// answer must still agree with the plain rank and inverse.
TEST(Solve, ZeroOneSystemsAgreeWithThePlainElimination) {
  std::mt19937 random(3);
  for (size_t n = 1; n <= 24; ++n) {
    for (size_t extra : {size_t{0}, size_t{2}}) {
      Matrix a((n + extra) * n);
      for (uint16_t& v : a) v = static_cast<uint16_t>(random() & 1);
      ExpectSolvedAsPlain(a, n + extra, n, "zero-one");
    }
  }
}

TEST(Solve, ClearedFlagStops) {
  std::mt19937 random(4);
  const Matrix a = RandomMatrix(5, 5, &random);
  std::atomic<uint8_t> running{0};
  std::vector<size_t> chosen;
  Matrix inverse;
  EXPECT_EQ(ChooseAndInvert(a, 5, 5, &running, &chosen, &inverse), SolveResult::kStopped);
  running = 1;
  EXPECT_EQ(ChooseAndInvert(a, 5, 5, &running, &chosen, &inverse), SolveResult::kSolved);
}

}  // namespace
}  // namespace kelvaros::recovery
