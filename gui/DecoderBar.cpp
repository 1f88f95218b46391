// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/DecoderBar.h"

#include "decode/DecoderLibrary.h"
#include "decode/DocumentWords.h"
#include "gui/DecoderDialog.h"
#include "gui/ToolbarCommand.h"
#include "model/DocCommands.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>

// Puts the Add, Edit and Remove commands on a toolbar and hands what they change to the decode
// scheduler. Add and Edit go through OpenDialog, which on acceptance builds a new list of stacks
// and executes it as a document command; Remove and SetDecoders go to the scheduler directly. The
// scheduler reports back through the callbacks given here, which become the decoded and message
// signals or a Refresh. Refresh sets which commands are enabled, so it first runs once all three
// actions exist.
CDecoderBar::CDecoderBar(QWidget* window, std::function<std::shared_ptr<CKorvaneDoc>()> activeDoc)
    : QObject(window), m_activeDoc(std::move(activeDoc)), m_window(window),
      m_scheduler(
          [this](std::function<void()> call) {
              // Queued on this object, the call runs on the bar's thread whichever thread posts
              // it, and Qt discards it if the bar is destroyed first.
              QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
          },
          {[this](CKorvaneDoc& doc) { emit decoded(&doc); }, [this] { Refresh(); },
           [this](const std::string& text) { emit message(QString::fromStdString(text)); },
           [this](int ms, std::function<void()> call) {
               QTimer::singleShot(ms, this, std::move(call));
           }}) {
    m_toolBar = new QToolBar(QStringLiteral("Decoders"), window);
    m_toolBar->setObjectName(QStringLiteral("Decoders"));
    const auto add = [&](const char* text, const QKeySequence& key, void (CDecoderBar::*slot)()) {
        return AddToolbarCommand(this, m_toolBar, window, text, key,
                                 [this, slot] { (this->*slot)(); });
    };
    m_add =
        add("Add Decoder...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), &CDecoderBar::OnAdd);
    m_edit = add("Edit Decoder...", {}, &CDecoderBar::OnEdit);
    m_remove = add("Remove Decoder", {}, &CDecoderBar::OnRemove);
    Refresh();
}

CDecoderBar::~CDecoderBar() = default;

CDecoderDialog* CDecoderBar::Dialog() const {
    return m_dialog;
}

std::vector<std::string> CDecoderBar::Decoders(const CKorvaneDoc& doc) {
    return CDecodeScheduler::Stacks(doc);
}

void CDecoderBar::Refresh() {
    m_scheduler.DropGone();
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    m_add->setEnabled(doc != nullptr);
    // The selection is only an index and is checked against the tracks: with two tracks, 0 and 1
    // enable the commands, while -1 and 2 do not.
    const bool selected = doc != nullptr && doc->SelectedTrack() >= 0 &&
                          size_t(doc->SelectedTrack()) < doc->Tracks().size();
    m_edit->setEnabled(selected);
    m_remove->setEnabled(selected);
}

void CDecoderBar::SetDecoders(const std::shared_ptr<CKorvaneDoc>& doc,
                              const std::vector<std::string>& stacks) {
    if (doc == nullptr)
        return;
    // A list that is too long is refused as a whole, and the document keeps the stacks it has.
    if (stacks.size() > kMaxDecoderStacks) {
        emit message(QStringLiteral("Refused %1 decoder stacks: a document decodes at most %2.")
                         .arg(stacks.size())
                         .arg(kMaxDecoderStacks));
        return;
    }
    m_scheduler.SetStacks(doc, stacks);
    Refresh();
}

bool CDecoderBar::Library(std::vector<DecoderInfo>& decoders) {
    // Only a list with something in it is reused; after an empty one the library is asked again
    // the next time. Callers get a copy, since the dialog takes its list over.
    if (m_library.empty()) {
        std::string error;
        if (!CDecoderLibrary::List(m_library, error)) {
            emit message(QStringLiteral("Protocol decoders are not available: %1")
                             .arg(QString::fromStdString(error)));
            return false;
        }
    }
    decoders = m_library;
    return true;
}

void CDecoderBar::OpenDialog(const std::shared_ptr<CKorvaneDoc>& doc, int32_t track) {
    std::vector<DecoderInfo> decoders;
    // One dialog at a time. The library comes last in the test, so it is not loaded when no dialog
    // could open anyway.
    if (!doc || m_dialog != nullptr || !Library(decoders))
        return;
    const std::vector<std::string> before = Decoders(*doc);
    // A track of -1, or one past the stacks, means adding. The limit applies only then, because an
    // edit replaces a stack and leaves their number as it was.
    const bool edit = track >= 0 && size_t(track) < before.size();
    if (!edit && before.size() >= kMaxDecoderStacks) {
        emit message(QStringLiteral("A document decodes at most %1 decoder stacks: remove one "
                                    "before adding another.")
                         .arg(kMaxDecoderStacks));
        return;
    }
    std::vector<NamedBit> lines;
    // Only signals of a single bit from 0 to 31 can stand for a channel: that is the range the
    // dialog's bit boxes offer.
    for (const auto& s : doc->Signals())
        if (s->NumBits() == 1 && !s->AllBits() && s->FirstBit() >= 0 && s->FirstBit() < 32)
            lines.push_back({QString::fromStdU16String(s->m_name).toStdString(), s->FirstBit()});
    auto* dialog =
        new CDecoderDialog(m_window, std::move(decoders), DocumentBits(*doc), doc->SamplePeriod(),
                           edit ? before[size_t(track)] : "", std::move(lines));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    // Held weakly, so an open dialog does not keep a closed document alive; accepting it then does
    // nothing.
    std::weak_ptr<CKorvaneDoc> owner = doc;
    connect(dialog, &QDialog::accepted, this, [this, dialog, owner, track, edit] {
        const std::shared_ptr<CKorvaneDoc> d = owner.lock();
        if (!d)
            return;
        // Read again, since the stacks may have changed while the dialog was open. If the edited
        // one is gone, its text is appended: track 2 with two stacks left becomes the new stack 2,
        // and that is selected.
        std::vector<std::string> stacks = d->Decoders();
        if (edit && size_t(track) < stacks.size()) {
            stacks[size_t(track)] = dialog->StackText();
        } else {
            stacks.push_back(dialog->StackText());
            d->SetSelectedTrack(static_cast<int32_t>(stacks.size() - 1));
        }
        // The decoders travel in the file beside the document: saving it keeps them. The
        // document's news of the command brings the rows in line with them.
        m_scheduler.Follow(d);
        // Follow has to come before this, so that the scheduler already hears the document when
        // the command's news goes out.
        d->Execute(DocCommands::SetDecoders(edit ? "Edit Decoder" : "Add Decoder", stacks));
        Refresh();
    });
    // Returns at once; the result arrives through the accepted signal.
    dialog->open();
}

void CDecoderBar::OnAdd() {
    OpenDialog(m_activeDoc(), -1);
}

void CDecoderBar::OnEdit() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (doc != nullptr && doc->SelectedTrack() >= 0)
        OpenDialog(doc, doc->SelectedTrack());
}

void CDecoderBar::OnRemove() {
    const std::shared_ptr<CKorvaneDoc> doc = m_activeDoc();
    if (!doc || doc->SelectedTrack() < 0 || size_t(doc->SelectedTrack()) >= doc->Tracks().size())
        return;
    const auto track = static_cast<size_t>(doc->SelectedTrack());
    // The index is copied and the selection cleared before the removal, so the selection never
    // points at a row that is gone or at the one that moved into its place.
    doc->SetSelectedTrack(-1);
    m_scheduler.Remove(doc, track);
    Refresh();
}
