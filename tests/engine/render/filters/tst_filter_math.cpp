/*
 * Checks FilterMath's helpers against hand-derived values: Gaussian weights and how their
 * shortfall from 1 is spread, the emboss kernel, the number of blur passes, and the clamps of
 * filter parameters, including negative, NaN, infinite and extreme inputs.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "engine/render/filters/filter_math.h"

class TestFilterMath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blurWeights() {
        // Size 0: the single weight 0.19947115 is raised to exactly 1.
        const std::vector<float> w0 = FilterMath::gaussianWeights(0);
        QCOMPARE(int(w0.size()), 1);
        QCOMPARE(w0[0], 1.0f);

        // Size 1: the raw weights sum to 0.5515364 before the shortfall is spread.
        const float raw0 = float(0.19947114020071635);
        const float raw1 = float(std::exp(-1.0 / 8.0) * 0.19947114020071635);
        QVERIFY(std::abs(raw0 + 2.0f * raw1 - 0.5515364f) < 1e-6f);
        const std::vector<float> w1 = FilterMath::gaussianWeights(1);
        QCOMPARE(int(w1.size()), 2);
        QVERIFY(std::abs(w1[0] - 0.348959f) < 1e-6f);
        QVERIFY(std::abs(w1[1] - 0.3255205f) < 1e-6f);
        QVERIFY(std::abs(w1[0] + 2.0f * w1[1] - 1.0f) < 1e-6f);

        // Negative sizes are size 0; a wide kernel already sums to about 1
        // and is left as the density gives it.
        QCOMPARE(FilterMath::gaussianWeights(-3), w0);
        // An unchanged centre weight shows that no shortfall was added to this kernel.
        const std::vector<float> w12 = FilterMath::gaussianWeights(12);
        QCOMPARE(int(w12.size()), 13);
        QVERIFY(std::abs(w12[0] - 0.19947114f) < 1e-6f);
        for (size_t i = 1; i < w12.size(); ++i) {
            QVERIFY(w12[i] < w12[i - 1]);
        }
    }

    void embossKernel_data() {
        QTest::addColumn<float>("strength");
        QTest::newRow("zero keeps the centre") << 0.0f;
        QTest::newRow("one") << 1.0f;
        QTest::newRow("two and a half") << 2.5f;
    }
    // Entries are row-major. The off-centre weights cancel in pairs, so the sum is always the
    // centre's 1.
    void embossKernel() {
        QFETCH(float, strength);
        const float s = strength;
        const std::array<float, 9> expected = {-2 * s, -s, 0, -s, 1, s, 0, s, 2 * s};
        const std::array<float, 9> k = FilterMath::embossKernel(s);
        float sum = 0.0f;
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(k[i], expected[i]);
            sum += k[i];
        }
        QCOMPARE(sum, 1.0f);
        if (s == 0.0f) {
            for (int i = 0; i < 9; ++i) {
                QCOMPARE(k[i], i == 4 ? 1.0f : 0.0f);
            }
        }
    }

    // Passes are blurStep + 1 up to 16, and none for a negative step. Rows cover the ends of the
    // int range.
    void blurPassCount_data() {
        QTest::addColumn<int>("blurStep");
        QTest::addColumn<int>("passes");
        QTest::newRow("default 0 runs one") << 0 << 1;
        QTest::newRow("2 runs three") << 2 << 3;
        QTest::newRow("dialog maximum 15 runs sixteen") << 15 << 16;
        QTest::newRow("crafted huge value is held to sixteen") << 2000000000 << 16;
        QTest::newRow("negative runs none") << -1 << 0;
        QTest::newRow("most negative runs none") << std::numeric_limits<int>::min() << 0;
    }
    void blurPassCount() {
        QFETCH(int, blurStep);
        QFETCH(int, passes);
        QCOMPARE(FilterMath::blurPassCount(blurStep), passes);
    }

    // Blur size clamps to 0..kMaxBlurSize. Bloom spread is limited only from above, mosaic and
    // grain to 0..60 with NaN treated as 0, and oil strength to at most 10.
    void parameterRanges() {
        QCOMPARE(FilterMath::clampBlurSize(1), 1);
        QCOMPARE(FilterMath::clampBlurSize(0), 0);
        QCOMPARE(FilterMath::clampBlurSize(-5), 0);
        QCOMPARE(FilterMath::clampBlurSize(1 << 30), FilterMath::kMaxBlurSize);

        // Spread: the program itself may record small spreads (a facade value
        // of 2.9 records 2), so only the top of the range is enforced.
        QCOMPARE(FilterMath::clampBloomSpread(2), 2);
        QCOMPARE(FilterMath::clampBloomSpread(20), 20);
        QCOMPARE(FilterMath::clampBloomSpread(1 << 30), 20);
        QCOMPARE(FilterMath::clampBloomSpread(-4), -4);

        QCOMPARE(FilterMath::clampMosaicSize(10.0f), 10.0f);
        QCOMPARE(FilterMath::clampMosaicSize(1e9f), 60.0f);
        QCOMPARE(FilterMath::clampMosaicSize(-3.0f), 0.0f);
        QCOMPARE(FilterMath::clampMosaicSize(std::nanf("")), 0.0f);
        QCOMPARE(FilterMath::clampMosaicSize(INFINITY), 60.0f);

        QCOMPARE(FilterMath::clampGrainStrength(15.0f), 15.0f);
        QCOMPARE(FilterMath::clampGrainStrength(1e30f), 60.0f);
        QCOMPARE(FilterMath::clampGrainStrength(std::nanf("")), 0.0f);
        QCOMPARE(FilterMath::clampOilStrength(2.5f), 2.5f);
        QCOMPARE(FilterMath::clampOilStrength(11.0f), 10.0f);
    }
};

QTEST_GUILESS_MAIN(TestFilterMath)
#include "tst_filter_math.moc"
