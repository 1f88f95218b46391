// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/StackSession.h"

#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>

// The library finds line n at bit n % 8 of byte n / 8 of a sample; a little-endian word is
// laid out exactly so, which lets it read the capture where it lies.
static_assert(std::endian::native == std::endian::little);

namespace {

// Destroying the table also frees its keys and values, through the functions NewTable gives it.
struct TableDeleter {
    void operator()(GHashTable* t) const { g_hash_table_destroy(t); }
};
using Table = std::unique_ptr<GHashTable, TableDeleter>;

// Keys and values as the library's option and channel tables hold them.
Table NewTable() {
    // The two free functions match what Insert stores: g_free for the g_strdup copy of the key,
    // g_variant_unref for the reference taken on the value.
    return Table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                       reinterpret_cast<GDestroyNotify>(g_variant_unref)));
}

// A new GVariant has a floating reference; sinking it makes the table its owner. The caller hands
// the value over and must not unref it.
void Insert(GHashTable* table, const std::string& key, GVariant* value) {
    g_hash_table_insert(table, g_strdup(key.c_str()), g_variant_ref_sink(value));
}

// Gives a floating variant of the type the value holds, for Insert to take over.
GVariant* ToVariant(const DecoderOptionValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value))
        return g_variant_new_int64(*i);
    if (const auto* d = std::get_if<double>(&value))
        return g_variant_new_double(*d);
    return g_variant_new_string(std::get<std::string>(value).c_str());
}

// For the refusal messages, where an empty list must still read as a phrase: "it takes nothing".
std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "nothing" : text;
}

// The library takes the rate in whole hertz: a period that no whole rate gives to within a
// millionth would decode at a rate that is not the capture's.
bool RateOf(double period, uint64_t& rate, std::string& error) {
    // A zero, negative, infinite or NaN period becomes 0 hertz and fails the test for at least 1
    // below.
    const double hertz = std::isfinite(period) && period > 0 ? 1.0 / period : 0.0;
    const double whole = std::round(hertz);
    // A period of 3e-7 s gives 3333333 Hz, and 3333333 * 3e-7 is off from 1 by 1e-7, so it passes.
    // 0.3 s gives 3 Hz and a product of 0.9, so it is refused. The upper bound keeps the cast
    // within uint64_t.
    if (whole >= 1 && whole < 1e18 && std::fabs(whole * period - 1.0) <= 1e-6) {
        rate = static_cast<uint64_t>(whole);
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "a sample period of %g s is no whole number of samples per second, which is "
                  "how the decoders take the sample rate",
                  period);
    error = text;
    return false;
}

} // namespace

// Holds both by reference, so the outcome and the catch must outlive the session.
CStackSession::CStackSession(StackOutcome& outcome, srd::MessageCatch& messages)
    : m_outcome(outcome), m_messages(messages) {}

CStackSession::~CStackSession() {
    Close();
}

// Returns false so that a check can fail and report in one statement. Whatever the library said up
// to now is taken from the catch and added below the reason.
bool CStackSession::Refuse(const std::string& why) {
    m_outcome.failure = DecodeFailure::Refused;
    m_outcome.error = why;
    const std::string said = m_messages.Take();
    if (!said.empty())
        m_outcome.error += "\n" + said;
    return false;
}

// Starts from a blank outcome, so nothing of an earlier decode shows in it. A failure at any point
// of SetUp may leave a half-made session, which is closed here.
bool CStackSession::Open(const DecoderStack& stack, uint32_t knownBits,
                         std::optional<double> samplePeriod) {
    m_outcome = StackOutcome{};
    m_said.clear();
    if (SetUp(stack, knownBits, samplePeriod))
        return true;
    // Close takes CatalogueLock, which SetUp holds until it returns; calling it from inside SetUp
    // would deadlock.
    Close();
    return false;
}

// Checks the whole stack against the decoders' descriptions first and makes library objects after
// that, so most mistakes get a message that names the decoder and what it would accept.
bool CStackSession::SetUp(const DecoderStack& stack, uint32_t knownBits,
                          std::optional<double> samplePeriod) {
    if (stack.steps.empty())
        return Refuse("a decoder stack needs at least one decoder");
    // Held to the end, since the instances below are made by id and so look decoders up again.
    std::lock_guard<std::mutex> hold(srd::CatalogueLock());
    for (const DecoderStep& step : stack.steps) {
        std::string error;
        const srd_decoder* d = srd::Load(step.id, error);
        if (d == nullptr)
            return Refuse(error);
        // One entry for each step, in step order: index k means the same step here, in stack.steps
        // and in m_instances.
        m_outcome.decoders.push_back(srd::Describe(*d));
    }
    const std::vector<DecoderInfo>& info = m_outcome.decoders;
    // The bottom decoder is the one fed with samples, so it must take "logic".
    if (std::find(info[0].inputs.begin(), info[0].inputs.end(), "logic") == info[0].inputs.end())
        return Refuse(info[0].id + " does not read lines: it takes " + Join(info[0].inputs) +
                      ", so it goes on top of a decoder that gives that");
    // Each decoder is checked against the one directly below it, whose output it gets.
    for (size_t k = 1; k < info.size(); ++k)
        if (!info[k].TakesFrom(info[k - 1]))
            return Refuse(info[k].id + " cannot go on top of " + info[k - 1].id + ": it takes " +
                          Join(info[k].inputs) + ", and " + info[k - 1].id + " gives " +
                          Join(info[k - 1].outputs));
    // Just the bottom step needs channels; the ones above it may have none, as they read the
    // decoder below.
    if (stack.steps[0].channels.empty()) {
        std::vector<std::string> names;
        for (const DecoderChannel& c : info[0].channels)
            names.push_back(c.id);
        return Refuse(info[0].id +
                      " reads no line: give its channels bits of the sample word, "
                      "as " +
                      (names.empty() ? std::string("CHANNEL") : names[0]) +
                      "=0 (channels: " + Join(names) + ")");
    }
    for (size_t k = 0; k < stack.steps.size(); ++k) {
        for (const auto& [id, bit] : stack.steps[k].channels) {
            // Must come before the shift below, which is undefined for a negative count or one
            // above 31.
            if (bit < 0 || bit > 31)
                return Refuse("channel " + id + " of " + info[k].id + " is bit " +
                              std::to_string(bit) + ", and the sample word has bits 0 to 31");
            // With knownBits 0x05, bit 2 shifts to 1 and passes, while bit 1 shifts to 2, whose
            // lowest bit is 0, and is refused.
            if ((knownBits >> bit & 1u) == 0)
                return Refuse("channel " + id + " of " + info[k].id + " is bit " +
                              std::to_string(bit) + ", which the capture does not hold");
        }
        for (const auto& [id, text] : stack.steps[k].options) {
            const DecoderOption* option = info[k].FindOption(id);
            if (option == nullptr) {
                std::vector<std::string> channels, options;
                for (const DecoderChannel& c : info[k].channels)
                    channels.push_back(c.id);
                for (const DecoderOption& o : info[k].options)
                    options.push_back(o.id);
                return Refuse(info[k].id + " has no channel or option '" + id + "' (channels: " +
                              Join(channels) + "; options: " + Join(options) + ")");
            }
            DecoderOptionValue value;
            std::string error;
            // The value is thrown away here; this run is for the error, and the value is made
            // again when the instance is built.
            if (!OptionValueFromText(*option, text, value, error))
                return Refuse(info[k].id + ": " + error);
        }
    }
    uint64_t rate = 0;
    if (samplePeriod) {
        std::string error;
        if (!RateOf(*samplePeriod, rate, error))
            return Refuse(error);
    }
    // 0 can stand for "no rate" because RateOf gives at least 1.
    m_haveRate = rate != 0;

    if (srd_session_new(&m_session) != SRD_OK) {
        // Keeps Close from ending a session that was not made.
        m_session = nullptr;
        return Refuse("the decoder library could not make a session");
    }
    for (size_t k = 0; k < stack.steps.size(); ++k) {
        const DecoderStep& step = stack.steps[k];
        Table options = NewTable();
        for (const auto& [id, text] : step.options) {
            DecoderOptionValue value;
            std::string unused;
            // The checks above found this option and accepted its text, so the pointer is not null
            // and the result needs no test.
            OptionValueFromText(*info[k].FindOption(id), text, value, unused);
            Insert(options.get(), id, ToVariant(value));
        }
        srd_decoder_inst* instance = srd_inst_new(m_session, step.id.c_str(), options.get());
        if (instance == nullptr)
            return Refuse(step.id + " refused its options");
        m_instances.push_back(instance);
        // Copied as text because Send still needs the ids after Close has destroyed the instances.
        m_instanceIds.emplace_back(instance->inst_id);
        if (!step.channels.empty()) {
            Table channels = NewTable();
            for (const auto& [id, bit] : step.channels)
                Insert(channels.get(), id, g_variant_new_int32(bit));
            if (srd_inst_channel_set_all(instance, channels.get()) != SRD_OK)
                return Refuse(step.id + " refused its channels");
        }
        // Steps are built from the bottom up, so the instance to stack on is already there.
        if (k > 0 && srd_inst_stack(m_session, m_instances[k - 1], instance) != SRD_OK)
            return Refuse(step.id + " could not be stacked on " + stack.steps[k - 1].id);
    }
    // The library keeps this pointer for OnAnnotation, so the object must stay at its address
    // while the session is open.
    if (srd_pd_output_callback_add(m_session, SRD_OUTPUT_ANN, &CStackSession::OnAnnotation, this) !=
        SRD_OK)
        return Refuse("the decoder library took no annotation callback");
    // The decoders are told the rate once they exist; they read it when they start.
    if (m_haveRate && srd_session_metadata_set(m_session, SRD_CONF_SAMPLERATE,
                                               g_variant_new_uint64(rate)) != SRD_OK)
        return Refuse("the decoders refused the sample rate of " + std::to_string(rate) + " Hz");
    // Comes last: the instances, their channels, the stacking, the callback and the rate have to
    // be in place before the decoders run.
    if (srd_session_start(m_session) != SRD_OK)
        return Refuse("the decoders did not start");
    // Messages from a start that worked are kept, so that they can stand ahead of a later error in
    // Send.
    m_said = m_messages.Take();
    return true;
}

// Feeds samples first to first + count, the end not included. words is the start of the whole
// capture, not of this piece: first 1000 and count 500 pass words + 1000 and 2000 bytes at 4 bytes
// a sample. After a false the session is closed and further calls return false at once.
bool CStackSession::Send(const uint32_t* words, uint64_t first, uint64_t count) {
    if (m_session == nullptr)
        return false;
    const int rc = srd_session_send(m_session, first, first + count,
                                    reinterpret_cast<const uint8_t*>(words + first),
                                    count * sizeof(uint32_t), sizeof(uint32_t));
    // OnAnnotation can do no more than set the flag, so a shortage shows up here after a send that
    // otherwise went well. Closing first ends the decoders before the outcome is written.
    if (rc == SRD_OK && m_outOfMemory) {
        Close();
        m_outcome.failure = DecodeFailure::Raised;
        m_outcome.failedDecoder = m_outcome.decoders[0].id;
        m_outcome.error = "not enough memory for more annotations; those before sample " +
                          std::to_string(first) + " and some after are kept";
        return false;
    }
    if (rc == SRD_OK) {
        const std::string said = m_messages.Take();
        if (!said.empty())
            m_said += (m_said.empty() ? "" : "\n") + said;
        return true;
    }
    // A decoder's thread says what stopped it only after it let the send return: it has said
    // everything once it is joined.
    Close();
    std::string said = m_messages.Take();
    // Puts the older messages first, so the text reads in the order things were said.
    if (!m_said.empty())
        said = m_said + (said.empty() ? "" : "\n") + said;
    // The bottom decoder is named when no message mentions an instance.
    m_outcome.failedDecoder = m_outcome.decoders[0].id;
    // The colon ends the id, so "instance uart-1:" does not match a line about uart-10. The first
    // step that is mentioned wins.
    for (size_t k = 0; k < m_instanceIds.size(); ++k)
        if (said.find("instance " + m_instanceIds[k] + ":") != std::string::npos) {
            m_outcome.failedDecoder = m_outcome.decoders[k].id;
            break;
        }
    const std::string& who = m_outcome.failedDecoder;
    // Counts as a missing rate just when none was given; with a rate set, the same exception is
    // reported as an ordinary error.
    if (!m_haveRate && said.find("SamplerateError") != std::string::npos) {
        // The decoder's own line says it; its traceback would say nothing more.
        m_outcome.failure = DecodeFailure::NeedsRate;
        m_outcome.error = who + " needs a sample rate, and the capture has no sample period";
        // Without a line break find gives npos, and substr then keeps the whole text.
        said = said.substr(0, said.find('\n'));
    } else {
        m_outcome.failure = DecodeFailure::Raised;
        m_outcome.error = who + " stopped with an error at sample " + std::to_string(first) +
                          " to " + std::to_string(first + count);
    }
    if (!said.empty())
        m_outcome.error += "\n" + said;
    return false;
}

// May be called again at no cost: the null session ends the second call, as when the destructor
// follows a failed Send. The caller must not hold CatalogueLock.
void CStackSession::Close() {
    if (m_session == nullptr)
        return;
    std::lock_guard<std::mutex> hold(srd::CatalogueLock());
    // Stops the decoders before the session they work in is destroyed.
    srd_session_terminate_reset(m_session);
    srd_session_destroy(m_session);
    m_session = nullptr;
    // The pointers died with the session.
    m_instances.clear();
}

// Turns an instance back into its step by its position; -1 for one that is not of this stack.
int32_t CStackSession::StepOf(const srd_decoder_inst* instance) const {
    for (size_t k = 0; k < m_instances.size(); ++k)
        if (m_instances[k] == instance)
            return static_cast<int32_t>(k);
    return -1;
}

void CStackSession::OnAnnotation(srd_proto_data* data, void* self) {
    // On the library's decode thread, while Send waits for it: nothing else touches the
    // outcome meanwhile.
    auto* session = static_cast<CStackSession*>(self);
    const auto* ann = static_cast<const srd_proto_data_annotation*>(data->data);
    const int32_t step = session->StepOf(data->pdo->di);
    if (step < 0 || ann == nullptr)
        return;
    const DecoderInfo& info = session->m_outcome.decoders[size_t(step)];
    // The class number comes from the decoder and is used as an index below, so one outside its
    // declared classes is dropped.
    if (ann->ann_class < 0 || size_t(ann->ann_class) >= info.classes.size())
        return;
    // After a shortage further annotations are dropped until Send reports it.
    if (session->m_outOfMemory)
        return;
    // An exception must not cross the library's frames: a shortage is noted, and Send ends the
    // stack with it.
    try {
        // Filled as a local and added last, so running out of memory while copying the texts
        // leaves no half-made annotation in the outcome.
        Annotation a;
        a.start = data->start_sample;
        a.end = data->end_sample;
        a.step = step;
        a.annClass = ann->ann_class;
        // The first row that shows the class, as Describe worked it out; -1 when none does.
        a.row = info.classes[size_t(ann->ann_class)].row;
        // The list of texts ends with a null; a null list gives an annotation without texts.
        for (char** text = ann->ann_text; text != nullptr && *text != nullptr; ++text)
            a.texts.emplace_back(*text);
        session->m_outcome.annotations.push_back(std::move(a));
    } catch (const std::bad_alloc&) {
        session->m_outOfMemory = true;
    }
}
