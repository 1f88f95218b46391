// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Measurements" dock: statistics of the measured row (the selected lane of a bus, else the
// first selected signal, the first when none is) between the markers, or over the whole capture
// while a marker is unset; a histogram of one quantity; and every signal's value at each
// marker. It follows the active view's markers, the selection and each capture when the frame's
// update or the view's news call Refresh; nothing polls. A long span is walked in slices of a bounded number of edges
// between the window's events (the dock says "Measuring..." meanwhile), because the signal's
// values are rewritten in place by the next capture and no other thread may read them.
// User-interface thread only.

#include "model/SignalStats.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CHistogramWidget;
class CKorvaneDoc;
class CKorvaneView;
class CSignal;
class QComboBox;
class QDockWidget;
class QLabel;
class QTableWidget;

class CMeasureDock : public QObject {
    Q_OBJECT
public:
    // activeView names what is measured: the active frame's view, or null.
    CMeasureDock(QWidget* window, std::function<CKorvaneView*()> activeView);
    ~CMeasureDock() override;

    QDockWidget* Dock() const { return m_dock; }
    QLabel* Heading() const { return m_heading; }
    QTableWidget* Statistics() const { return m_stats; }
    QTableWidget* Values() const { return m_values; }
    QTableWidget* AtMarkers() const { return m_atMarkers; }
    QComboBox* QuantityBox() const { return m_quantity; }
    CHistogramWidget* HistogramView() const { return m_histogram; }
    // Whether a measurement is still being walked.
    bool Measuring() const { return m_walker != nullptr; }

    // Edges taken per slice of a long walk: a few milliseconds of work at most.
    static constexpr int64_t kEdgesPerSlice = int64_t{1} << 15;

public slots:
    // The active view, its markers or its document changed: measures again when what is
    // measured differs, and only while the dock is shown.
    void Refresh();

private:
    // What a measurement depends on; a new one starts whenever it changes.
    struct Key {
        const CKorvaneDoc* doc = nullptr;
        uint64_t revision = 0;
        const CSignal* signal = nullptr;
        int32_t lane = -1;
        int32_t first = 0;
        int32_t last = -1;
        int32_t marker1 = -1;
        int32_t marker2 = -1;
        int quantity = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    Key KeyNow(CKorvaneView*& view, const CSignal*& signal) const;
    void Start(const CSignal& signal, int32_t lane);
    void Continue();
    // Walks one slice; true when the measurement is complete and shown.
    bool Slice();
    void ShowStatistics();
    void ShowAtMarkers(const CKorvaneView* view);
    void FillQuantities(bool bit);
    void JumpTo(int32_t sample);
    const RunStats& Chosen() const;
    QString Label(double samples, Quantity quantity) const;

    std::function<CKorvaneView*()> m_activeView;
    QDockWidget* m_dock = nullptr;
    QLabel* m_heading = nullptr;
    QTableWidget* m_stats = nullptr;
    QTableWidget* m_values = nullptr;
    QTableWidget* m_atMarkers = nullptr;
    QComboBox* m_quantity = nullptr;
    CHistogramWidget* m_histogram = nullptr;
    bool m_quantitiesForBit = true;

    Key m_key;
    bool m_measured = false; // m_key's measurement is shown
    std::unique_ptr<CRunWalker> m_walker;
    bool m_histogramPass = false;
    bool m_continuePending = false;
    BitStats m_bits;
    BusStats m_bus;
    bool m_isBit = true;
    Histogram m_bins; // filled by the walker of the histogram pass
    std::optional<double> m_period;
    QString m_name;
};
