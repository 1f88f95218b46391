// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Add Decoder" and "Edit Decoder": a decoder chosen from a filtered list, its channels as bits
// of the sample word, its options, and optionally a decoder stacked on top; the stack is kept
// as the text the command line takes ("uart:rx=0:baudrate=115200"). OK has the decoding
// library check the stack on a worker of its own, so the window never waits for a decode that
// is running, and shows the library's refusal here instead of closing. A stack that only wants
// a sample rate the document lacks is let through: its row says so.
// User-interface thread only, but for the check's news, passed on as a queued call.

#include "decode/DecoderInfo.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDecodeWorker;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QWidget;

// A one-bit signal of the document that a channel can read: its name and the bit it holds.
struct NamedBit {
    std::string name;
    int32_t bit = 0;
};

// The bit of the first signal named as the channel's id or its name, letters in any case
// ("RX" reads channel rx); -1 when none is.
int32_t BitByName(const DecoderChannel& channel, const std::vector<NamedBit>& lines);

class CDecoderDialog : public QDialog {
    Q_OBJECT
public:
    // decoders: all there are (CDecoderLibrary::List). knownBits and samplePeriod are the
    // document's, for the check. stackText fills the dialog in for an edit; empty for an add.
    // lines (the one-bit signals) are offered beside each channel's bit, and a new decoder's
    // channel takes the one named as it.
    CDecoderDialog(QWidget* parent, std::vector<DecoderInfo> decoders, uint32_t knownBits,
                   std::optional<double> samplePeriod, const std::string& stackText = {},
                   std::vector<NamedBit> lines = {});
    ~CDecoderDialog() override;

    // The stack as the widgets now describe it.
    std::string StackText() const;

public slots:
    void accept() override;

signals:
    // A check ended with a refusal, now shown in the dialog.
    void refused();

private:
    const DecoderInfo* Chosen() const;
    const DecoderInfo* Upper() const;
    void FillList(const QString& filter);
    // Rebuilds the channel and option widgets for the chosen decoder, set from settings.
    void ShowDecoder(const std::vector<std::pair<std::string, std::string>>& settings);
    void FillUpper(const std::string& upperId);
    void ShowText();
    void Refuse(const QString& why);
    void Checked(uint64_t number);

    std::vector<DecoderInfo> m_decoders;
    std::vector<NamedBit> m_signals;
    uint32_t m_knownBits;
    std::optional<double> m_samplePeriod;
    std::string m_chosenId;
    // Settings an edit brought that no widget shows (an unknown key, the upper decoder's own),
    // written back as they came.
    std::vector<std::pair<std::string, std::string>> m_extra;
    std::vector<std::pair<std::string, std::string>> m_upperSettings;
    std::string m_upperId;
    std::string m_tail; // decoders above the second, as text
    uint64_t m_checking = 0;

    QLineEdit* m_filter = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_channelBox = nullptr;
    QFormLayout* m_channels = nullptr;
    QWidget* m_optionBox = nullptr;
    QFormLayout* m_options = nullptr;
    QComboBox* m_upper = nullptr;
    QLineEdit* m_text = nullptr;
    QLabel* m_error = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    struct ChannelWidget {
        std::string id;
        QSpinBox* bit;
    };
    struct OptionWidget {
        const DecoderOption* option;
        QComboBox* choice; // for options with a list of values
        QLineEdit* text;   // for the others
    };
    std::vector<ChannelWidget> m_channelWidgets;
    std::vector<OptionWidget> m_optionWidgets;
    std::unique_ptr<CDecodeWorker> m_worker; // last: its thread calls back into the dialog
};
