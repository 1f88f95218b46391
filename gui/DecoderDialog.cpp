// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DecoderDialog.h"

#include "decode/DecodeSpec.h"
#include "decode/DecodeWorker.h"
#include "decode/DecoderLibrary.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A decoder that takes "logic" reads the sample lines itself and can be the bottom of a stack, so
// only these go into the main list.
bool ReadsLines(const DecoderInfo& d) {
    return std::find(d.inputs.begin(), d.inputs.end(), "logic") != d.inputs.end();
}

// The value a setting gives, where there is one.
const std::string* Setting(const std::vector<std::pair<std::string, std::string>>& settings,
                           const std::string& key) {
    // The first entry with the key wins. The result points into settings and is good only as long
    // as that vector is left alone.
    for (const auto& [k, v] : settings)
        if (k == key)
            return &v;
    return nullptr;
}

// Removing a row also deletes its widgets, so pointers kept to them must be dropped along with it.
void ClearForm(QFormLayout* form) {
    while (form->rowCount() > 0)
        form->removeRow(0);
}

} // namespace

// Builds the widgets, then fills them from stackText, where empty text means a new stack. The
// chosen decoder, its channel and option widgets and the upper decoder together make up the stack;
// StackText turns them back into text, and ShowText shows it after each change. OK does not close
// the dialog at once: accept has the stack checked on a worker, and Checked closes the dialog or
// shows the refusal.
CDecoderDialog::CDecoderDialog(QWidget* parent, std::vector<DecoderInfo> decoders,
                               uint32_t knownBits, std::optional<double> samplePeriod,
                               const std::string& stackText, std::vector<NamedBit> lines)
    : QDialog(parent), m_decoders(std::move(decoders)), m_signals(std::move(lines)),
      m_knownBits(knownBits), m_samplePeriod(samplePeriod) {
    setWindowTitle(stackText.empty() ? QStringLiteral("Add Decoder")
                                     : QStringLiteral("Edit Decoder"));
    auto* layout = new QVBoxLayout(this);

    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setAccessibleName(QStringLiteral("Filter decoders"));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);
    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("Decoders"));
    m_list->setMinimumHeight(120);
    layout->addWidget(m_list);

    auto* channels = new QGroupBox(QStringLiteral("Channels (bits of the sample word)"), this);
    m_channels = new QFormLayout(channels);
    m_channelBox = channels;
    layout->addWidget(channels);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    m_options = new QFormLayout(options);
    m_optionBox = options;
    layout->addWidget(options);

    auto* stack = new QFormLayout;
    m_upper = new QComboBox(this);
    m_upper->setAccessibleName(QStringLiteral("Stacked decoder"));
    stack->addRow(QStringLiteral("Stacked on top:"), m_upper);
    m_text = new QLineEdit(this);
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("Decoder stack"));
    stack->addRow(QStringLiteral("Stack:"), m_text);
    layout->addLayout(stack);

    m_error = new QLabel(this);
    m_error->setAccessibleName(QStringLiteral("Decoder error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();
    layout->addWidget(m_error);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CDecoderDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CDecoderDialog::reject);

    // An edit starts from the stack's text; what the widgets do not show is kept.
    std::vector<DecodeSpecStep> steps;
    std::string error;
    std::vector<std::pair<std::string, std::string>> settings;
    // The first step fills the channels and options, and the second the upper decoder. Later ones
    // have no widgets and are kept as text: of four steps, the last two go into m_tail. Text that
    // does not parse leaves no decoder chosen.
    if (!stackText.empty() && ParseDecodeSpec(stackText, steps, error) && !steps.empty()) {
        m_chosenId = steps[0].id;
        settings = steps[0].settings;
        if (steps.size() > 1) {
            m_upperId = steps[1].id;
            m_upperSettings = steps[1].settings;
        }
        if (steps.size() > 2)
            m_tail = FormatDecodeSpec(std::vector<DecodeSpecStep>(steps.begin() + 2, steps.end()));
    }
    // Needs m_chosenId set above, so that the decoder being edited is marked in the list.
    FillList({});
    connect(m_filter, &QLineEdit::textChanged, this, &CDecoderDialog::FillList);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item == nullptr)
            return;
        const std::string id = item->data(Qt::UserRole).toString().toStdString();
        // The chosen decoder may be picked again after a filter had hidden it; what was entered
        // for it then stays.
        if (id == m_chosenId)
            return;
        m_chosenId = id;
        // Extra settings and the upper decoder belong to the decoder just left. The new one starts
        // from its defaults with nothing stacked on it.
        m_extra.clear();
        ShowDecoder({});
        FillUpper({});
        ShowText();
    });
    connect(m_upper, &QComboBox::currentIndexChanged, this, [this] {
        const std::string id = m_upper->currentData().toString().toStdString();
        // Settings are dropped only when the upper decoder really changes, for they were written
        // for the previous one.
        if (id != m_upperId) {
            m_upperId = id;
            m_upperSettings.clear();
        }
        ShowText();
    });
    // ShowText comes last because it reads the widgets and the upper decoder that the two calls
    // before it set up.
    ShowDecoder(settings);
    FillUpper(m_upperId);
    ShowText();
    resize(520, 760);
}

CDecoderDialog::~CDecoderDialog() = default;

const DecoderInfo* CDecoderDialog::Chosen() const {
    // The result points into m_decoders and is null until a decoder is chosen, or when the stack
    // names one the library does not have.
    for (const DecoderInfo& d : m_decoders)
        if (d.id == m_chosenId)
            return &d;
    return nullptr;
}

const DecoderInfo* CDecoderDialog::Upper() const {
    for (const DecoderInfo& d : m_decoders)
        if (d.id == m_upperId)
            return &d;
    return nullptr;
}

void CDecoderDialog::FillList(const QString& filter) {
    // Clearing the list and marking an item would otherwise emit currentItemChanged and choose a
    // decoder while the list is only being filtered.
    QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const DecoderInfo& d : m_decoders) {
        if (!ReadsLines(d))
            continue;
        const QString text =
            QStringLiteral("%1 - %2").arg(Q(d.id), Q(d.longname.empty() ? d.name : d.longname));
        // The filter looks at the whole line, id and long name, in either case. A chosen decoder
        // that it hides stays chosen, with no line marked.
        if (!filter.isEmpty() && !text.contains(filter, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, Q(d.id));
        if (d.id == m_chosenId)
            m_list->setCurrentItem(item);
    }
}

// Finds the line whose signal is named like the channel's id or name, ignoring case and outer
// spaces: " RX " on bit 3 gives 3 for channel rx. The first match wins, and -1 means none. An
// empty channel name is skipped, as it would match a signal with a blank name.
int32_t BitByName(const DecoderChannel& channel, const std::vector<NamedBit>& lines) {
    const QString id = Q(channel.id), name = Q(channel.name);
    for (const NamedBit& n : lines) {
        const QString s = Q(n.name).trimmed();
        if (s.compare(id, Qt::CaseInsensitive) == 0 ||
            (!name.isEmpty() && s.compare(name, Qt::CaseInsensitive) == 0))
            return n.bit;
    }
    return -1;
}

void CDecoderDialog::ShowDecoder(const std::vector<std::pair<std::string, std::string>>& settings) {
    ClearForm(m_channels);
    ClearForm(m_options);
    // ClearForm has deleted the widgets these entries point to, so they must go before StackText
    // can run again.
    m_channelWidgets.clear();
    m_optionWidgets.clear();
    const DecoderInfo* d = Chosen();
    m_channelBox->setVisible(d != nullptr && !d->channels.empty());
    m_optionBox->setVisible(d != nullptr && !d->options.empty());
    if (d == nullptr)
        return;
    const bool anyRequired = std::any_of(d->channels.begin(), d->channels.end(),
                                         [](const DecoderChannel& c) { return c.required; });
    // The lowest bit still free to hand out in order.
    int next = 0;
    // The bits a signal's name gives a channel are not handed out in order to another.
    std::vector<int32_t> named;
    // Collected over all channels beforehand, so that an earlier channel does not take the bit a
    // later one gets by name.
    for (const DecoderChannel& c : d->channels)
        if (const int32_t b = BitByName(c, m_signals); b >= 0)
            named.push_back(b);
    for (const DecoderChannel& c : d->channels) {
        auto* bit = new QSpinBox(this);
        bit->setRange(c.required ? 0 : -1, 31);
        // An optional channel may stay unconnected. Qt shows the special text at the minimum,
        // which for a required channel is bit 0.
        if (!c.required)
            bit->setSpecialValueText(QStringLiteral("not used"));
        const QString name = Q(c.name.empty() ? c.id : c.name);
        bit->setAccessibleName(QStringLiteral("Channel %1").arg(name));
        bit->setToolTip(Q(c.desc));
        int value = -1;
        const int32_t byName = BitByName(c, m_signals);
        // A written setting goes first. When other settings are written but this one is not, the
        // value stays -1: an optional channel shows as not used, and a required one is raised to
        // bit 0 by its range.
        if (const std::string* given = Setting(settings, c.id)) {
            // Held to the box's range, so "40" becomes 31; text that is not a number reads as 0.
            value = std::clamp(std::atoi(given->c_str()), -1, 31);
        } else if (settings.empty() && byName >= 0) {
            // A signal named as the channel is the line it means: rx, clk, sda.
            value = byName;
        } else if (settings.empty() && (c.required || (!anyRequired && next == 0))) {
            // With required channels clk and data and a signal named data on bit 0, named holds 0:
            // clk skips to bit 1, and data then gets bit 0 by its name.
            while (std::find(named.begin(), named.end(), next) != named.end())
                ++next;
            // A new decoder takes the bits in order, its first optional one when it needs no
            // other: UART reads RX on bit 0.
            value = next;
        }
        // Moves past the highest bit used so far, not to the first gap: after a channel named onto
        // bit 5, the next one in order gets 6.
        if (value >= 0)
            next = std::max(next, value + 1);
        // Set before the connections are made, so filling the form does not call ShowText while
        // the channels are incomplete.
        bit->setValue(value);
        connect(bit, &QSpinBox::valueChanged, this, &CDecoderDialog::ShowText);
        if (m_signals.empty()) {
            m_channels->addRow(name + QStringLiteral(":"), bit);
        } else {
            // The document's one-bit signals by name beside the bit: either sets the other.
            auto* row = new QWidget(this);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* pick = new QComboBox(row);
            pick->setAccessibleName(QStringLiteral("Signal for channel %1").arg(name));
            pick->addItem(QStringLiteral("(by bit)"), -1);
            for (const NamedBit& n : m_signals)
                pick->addItem(QStringLiteral("%1 (bit %2)").arg(Q(n.name)).arg(n.bit), n.bit);
            const auto follow = [pick](int v) {
                // A bit no signal has is not found and shows as "(by bit)"; of two signals on one
                // bit, the first is shown.
                const int at = pick->findData(v);
                QSignalBlocker quiet(pick);
                pick->setCurrentIndex(std::max(at, 0));
            };
            follow(value);
            connect(bit, &QSpinBox::valueChanged, pick, follow);
            // activated comes only from the user, so follow cannot set this off in a circle.
            // Choosing "(by bit)" carries -1 and leaves the bit as it is.
            connect(pick, &QComboBox::activated, bit, [bit, pick](int index) {
                const int v = pick->itemData(index).toInt();
                if (v >= 0)
                    bit->setValue(v);
            });
            line->addWidget(bit);
            line->addWidget(pick, 1);
            m_channels->addRow(name + QStringLiteral(":"), row);
        }
        m_channelWidgets.push_back({c.id, bit});
    }
    for (const DecoderOption& o : d->options) {
        // The value written in the stack, or else the default, in the same text form that
        // StackText later compares with.
        const QString value =
            Q(Setting(settings, o.id) != nullptr ? *Setting(settings, o.id)
                                                 : FormatOptionValue(o.defaultValue));
        const QString name = Q(o.desc.empty() ? o.id : o.desc);
        // Keeps a pointer to the option inside m_decoders, from which StackText reads the default.
        OptionWidget w{&o, nullptr, nullptr};
        if (!o.values.empty()) {
            w.choice = new QComboBox(this);
            for (const DecoderOptionValue& v : o.values)
                w.choice->addItem(Q(FormatOptionValue(v)));
            // A value the decoder does not list is added as a choice; otherwise opening a stack
            // for editing would already change it.
            if (w.choice->findText(value) < 0)
                w.choice->addItem(value);
            w.choice->setCurrentText(value);
            w.choice->setAccessibleName(QStringLiteral("Option %1").arg(name));
            connect(w.choice, &QComboBox::currentIndexChanged, this, &CDecoderDialog::ShowText);
            m_options->addRow(name + QStringLiteral(":"), w.choice);
        } else {
            w.text = new QLineEdit(value, this);
            w.text->setAccessibleName(QStringLiteral("Option %1").arg(name));
            connect(w.text, &QLineEdit::textChanged, this, &CDecoderDialog::ShowText);
            m_options->addRow(name + QStringLiteral(":"), w.text);
        }
        m_optionWidgets.push_back(w);
    }
    // Settings that match neither a channel nor an option have no widget. They are kept aside, and
    // StackText writes them after the others.
    for (const auto& [key, value] : settings)
        if (d->FindChannel(key) == nullptr && d->FindOption(key) == nullptr)
            m_extra.emplace_back(key, value);
}

void CDecoderDialog::FillUpper(const std::string& upperId) {
    // Without this, clearing the box would run the handler of its index change, which empties
    // m_upperId and its settings before they are looked up below.
    QSignalBlocker quiet(m_upper);
    m_upper->clear();
    m_upper->addItem(QStringLiteral("(none)"), QString());
    const DecoderInfo* d = Chosen();
    if (d != nullptr)
        for (const DecoderInfo& up : m_decoders)
            if (up.TakesFrom(*d))
                m_upper->addItem(QStringLiteral("%1 - %2").arg(Q(up.id), Q(up.name)), Q(up.id));
    // Index 0 is "(none)" and -1 means the decoder is not offered on top of this one. Both end
    // with no upper decoder, and its settings are dropped.
    const int at = m_upper->findData(Q(upperId));
    m_upper->setCurrentIndex(std::max(at, 0));
    m_upperId = at > 0 ? upperId : std::string();
    if (at <= 0)
        m_upperSettings.clear();
}

std::string CDecoderDialog::StackText() const {
    const DecoderInfo* d = Chosen();
    if (d == nullptr)
        return {};
    std::vector<DecodeSpecStep> steps(1);
    steps[0].id = d->id;
    // A channel at -1 is left out of the text, which ShowDecoder reads back as not connected.
    for (const ChannelWidget& c : m_channelWidgets)
        if (c.bit->value() >= 0)
            steps[0].settings.emplace_back(c.id, std::to_string(c.bit->value()));
    // Options keep their defaults unwritten: the text says what was chosen.
    for (const OptionWidget& w : m_optionWidgets) {
        const std::string value =
            (w.choice != nullptr ? w.choice->currentText() : w.text->text()).toStdString();
        // Both sides are text from the same formatting, so an untouched option compares equal. A
        // default that was written out in the original stack is therefore dropped here.
        if (value != FormatOptionValue(w.option->defaultValue))
            steps[0].settings.emplace_back(w.option->id, value);
    }
    steps[0].settings.insert(steps[0].settings.end(), m_extra.begin(), m_extra.end());
    if (!m_upperId.empty())
        steps.push_back(DecodeSpecStep{m_upperId, m_upperSettings});
    std::string text = FormatDecodeSpec(steps);
    // The tail's steps stand on the upper decoder, so without one they are left out. They are
    // already formatted and need only the comma that separates steps.
    if (!m_tail.empty() && !m_upperId.empty())
        text += "," + m_tail;
    return text;
}

void CDecoderDialog::ShowText() {
    m_text->setText(Q(StackText()));
    // OK is off while no decoder is chosen or a check is running, so whoever changes m_checking
    // has to call ShowText afterwards.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(Chosen() != nullptr && m_checking == 0);
}

void CDecoderDialog::Refuse(const QString& why) {
    m_checking = 0;
    m_error->setText(why);
    m_error->show();
    ShowText();
    emit refused();
}

void CDecoderDialog::accept() {
    // Pressing Enter can reach accept as well as the button; a second check is not started while
    // one runs.
    if (m_checking != 0 || Chosen() == nullptr)
        return;
    std::vector<DecodeSpecStep> steps;
    std::string error;
    DecoderStack stack;
    // Resolve runs only on steps that parsed, and error holds the text of whichever of the two
    // failed.
    if (!ParseDecodeSpec(StackText(), steps, error) ||
        !CDecoderLibrary::Resolve(steps, stack, error)) {
        Refuse(Q(error));
        return;
    }
    if (!m_worker) {
        m_worker = std::make_unique<CDecodeWorker>([this](uint64_t number) {
            // Queued, so Checked runs on the dialog's thread and only after accept has returned,
            // when m_checking already holds the number it compares.
            QMetaObject::invokeMethod(
                this, [this, number] { Checked(number); }, Qt::QueuedConnection);
        });
    }
    // The library's own check, on one quiet sample: what it refuses before it reads anything.
    DecodeRequest request;
    auto quiet = std::shared_ptr<uint32_t[]>(new uint32_t[1]{0});
    request.input = CaptureWords{quiet, 1, m_knownBits};
    request.stacks.push_back(std::move(stack));
    request.samplePeriod = m_samplePeriod;
    m_error->setText(QStringLiteral("Checking..."));
    m_error->show();
    // Zero stands for no check running, so the worker's number has to be other than zero.
    m_checking = m_worker->Start(std::move(request));
    ShowText();
}

void CDecoderDialog::Checked(uint64_t number) {
    auto result = m_worker->TakeResult();
    // Only the result of the check now awaited counts; one that is missing or bears another number
    // changes nothing.
    if (!result || result->first != number || number != m_checking)
        return;
    // The request held exactly one stack, so its outcome is the first.
    const StackOutcome& outcome = result->second.stacks.at(0);
    // Only a refusal stops the dialog: a missing sample rate is the document's to give, and
    // what a decoder makes of a quiet sample says nothing of the capture.
    if (outcome.failure == DecodeFailure::Refused) {
        Refuse(Q(outcome.error));
        return;
    }
    m_checking = 0;
    m_error->hide();
    // This emits accepted, upon which the toolbar reads StackText(), so the widgets must still
    // hold the chosen values.
    QDialog::accept();
}
