// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode/SrdLibrary.h"

#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace srd {

namespace {

// Guards g_sessionCatch and the message list of each catch, since the library's decode threads
// deliver into a catch that another thread owns.
std::mutex g_logLock;
MessageCatch* g_sessionCatch = nullptr; // guarded by g_logLock
// The innermost catch made on this thread; the outer ones hang from it through m_outer.
thread_local MessageCatch* t_catch = nullptr;

// Formats the message in two passes, one to measure it and one to write it, so its length has no
// fixed limit. A message that cannot be formatted is dropped.
int OnLibraryMessage(void*, int, const char* format, va_list args) {
    va_list again;
    // Measuring uses up a va_list, so it works on a copy and leaves args for the real write.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (length < 0)
        return SRD_OK;
    std::string text(static_cast<size_t>(length), '\0');
    // The size given counts the ending null, which lands on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    // Tracebacks end in a line break of their own; the messages are kept a line apart anyway.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    MessageCatch::Deliver(std::move(text));
    return SRD_OK;
}

std::string StringOr(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The order of the tests does not matter, as a variant has one type. A null or a value of another
// type becomes an empty text.
DecoderOptionValue ToValue(GVariant* v) {
    if (v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_INT64))
        return static_cast<int64_t>(g_variant_get_int64(v));
    if (v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_DOUBLE))
        return g_variant_get_double(v);
    if (v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_STRING))
        return std::string(g_variant_get_string(v, nullptr));
    return std::string();
}

// Appends to out, so the order of the calls in Describe decides that required channels come first.
void AddChannels(const GSList* list, bool required, std::vector<DecoderChannel>& out) {
    for (const GSList* l = list; l != nullptr; l = l->next) {
        const auto* c = static_cast<const srd_channel*>(l->data);
        out.push_back(
            DecoderChannel{StringOr(c->id), StringOr(c->name), StringOr(c->desc), required});
    }
}

std::vector<std::string> Strings(const GSList* list) {
    std::vector<std::string> out;
    for (const GSList* l = list; l != nullptr; l = l->next)
        out.push_back(StringOr(static_cast<const char*>(l->data)));
    return out;
}

} // namespace

std::timed_mutex& SessionLock() {
    // Never destroyed: a decode whose owner stopped waiting for it may still hold it while the
    // process ends.
    static auto* lock = new std::timed_mutex;
    return *lock;
}

std::mutex& CatalogueLock() {
    static std::mutex lock;
    return lock;
}

// The outcome lives in function statics: the first caller runs the lambda, callers on other
// threads wait for it, and later ones read the stored result. Their extraDir is not looked at.
bool Start(const std::string& extraDir, std::string& error) {
    // The interpreter is started once and lives as long as the process: the library cannot
    // start it a second time, and stopping it under a decode thread would crash.
    static std::string s_error;
    static const bool s_started = [&extraDir] {
        // The mutex is not recursive, so the caller must not hold CatalogueLock when it calls
        // this.
        std::lock_guard<std::mutex> hold(CatalogueLock());
        // Made before srd_init so that what the library says while starting ends up in s_error and
        // not on standard error.
        MessageCatch said;
        srd_log_callback_set(OnLibraryMessage, nullptr);
        srd_log_loglevel_set(SRD_LOG_WARN);
        const int rc = srd_init(extraDir.empty() ? nullptr : extraDir.c_str());
        if (rc != SRD_OK) {
            s_error =
                std::string("the protocol decoder library did not start: ") + srd_strerror(rc);
            const std::string text = said.Take();
            if (!text.empty())
                s_error += "\n" + text;
        }
        return rc == SRD_OK;
    }();
    if (!s_started)
        error = s_error;
    return s_started;
}

// Catches of a thread form a stack: each one remembers the one it covers. The session's catch
// stands apart and covers none, which is why there may be just one at a time.
MessageCatch::MessageCatch(bool forSession) : m_forSession(forSession) {
    std::lock_guard<std::mutex> hold(g_logLock);
    if (m_forSession) {
        g_sessionCatch = this;
    } else {
        m_outer = t_catch;
        t_catch = this;
    }
}

// Puts the covered catch back, so catches must go in the reverse order of their making and on the
// thread that made them. Taking the lock also waits for a delivery in progress to finish with this
// object.
MessageCatch::~MessageCatch() {
    std::lock_guard<std::mutex> hold(g_logLock);
    if (m_forSession)
        g_sessionCatch = nullptr;
    else
        t_catch = m_outer;
}

// Joins and clears under one hold of the lock, so a message that comes in meanwhile is either in
// this text or left for the next Take.
std::string MessageCatch::Take() {
    std::lock_guard<std::mutex> hold(g_logLock);
    std::string text;
    for (const std::string& m : m_messages) {
        if (!text.empty())
            text += '\n';
        text += m;
    }
    m_messages.clear();
    return text;
}

// Looks at one message at a time, so a text that runs across two messages is not found. The
// messages stay for Take.
bool MessageCatch::Saw(const std::string& text) const {
    std::lock_guard<std::mutex> hold(g_logLock);
    return std::any_of(m_messages.begin(), m_messages.end(),
                       [&text](const std::string& m) { return m.find(text) != std::string::npos; });
}

void MessageCatch::Deliver(std::string message) {
    std::lock_guard<std::mutex> hold(g_logLock);
    // The thread's own catch wins over the session's, so what is said while a decoder is loaded on
    // one thread does not mix with the messages of a decode running on others.
    MessageCatch* to = t_catch != nullptr ? t_catch : g_sessionCatch;
    if (to != nullptr) {
        // Done with the lock still held, as the catch could otherwise be destroyed between being
        // chosen and being written to.
        to->m_messages.push_back(std::move(message));
        return;
    }
    std::fprintf(stderr, "protocol decoder library: %s\n", message.c_str());
}

// Tries the loaded decoders first, then loads the module and looks again.
srd_decoder* Load(const std::string& id, std::string& error) {
    // An id is a Python module name: anything else would be a path or an attribute lookup.
    const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
    if (!plain) {
        error = "there is no decoder '" + id + "'";
        return nullptr;
    }
    if (srd_decoder* d = srd_decoder_get_by_id(id.c_str()))
        return d;
    // Covers any outer catch of this thread: what a successful load says is dropped here, and what
    // a failed one says goes into error.
    MessageCatch said;
    // A load that succeeds is not enough: the decoder must also be found under the id asked for,
    // else this counts as none.
    if (srd_decoder_load(id.c_str()) == SRD_OK)
        if (srd_decoder* d = srd_decoder_get_by_id(id.c_str()))
            return d;
    error = "there is no decoder '" + id + "'";
    const std::string text = said.Take();
    // A module that is not there is the common case and its import error says nothing more.
    if (!text.empty() && text.find("No module named") == std::string::npos)
        error += ":\n" + text;
    return nullptr;
}

// Copies the library's linked lists into vectors. The classes have to be read before the rows,
// because the row loop checks its indices against them and writes back into them.
DecoderInfo Describe(const srd_decoder& d) {
    DecoderInfo info;
    info.id = StringOr(d.id);
    info.name = StringOr(d.name);
    info.longname = StringOr(d.longname);
    info.desc = StringOr(d.desc);
    info.inputs = Strings(d.inputs);
    info.outputs = Strings(d.outputs);
    AddChannels(d.channels, true, info.channels);
    AddChannels(d.opt_channels, false, info.channels);
    for (const GSList* l = d.options; l != nullptr; l = l->next) {
        const auto* o = static_cast<const srd_decoder_option*>(l->data);
        DecoderOption option{StringOr(o->id), StringOr(o->desc), ToValue(o->def), {}};
        for (const GSList* v = o->values; v != nullptr; v = v->next)
            option.values.push_back(ToValue(static_cast<GVariant*>(v->data)));
        info.options.push_back(std::move(option));
    }
    // Each class is a NULL-ended pair of strings: id and description.
    for (const GSList* l = d.annotations; l != nullptr; l = l->next) {
        const auto* pair = static_cast<char* const*>(l->data);
        // The second string is read just when the first is there, as a null in first place already
        // ends the pair. The row stays -1 until a row below claims the class.
        info.classes.push_back(
            AnnotationClass{StringOr(pair[0]), pair[0] != nullptr ? StringOr(pair[1]) : "", -1});
    }
    for (const GSList* l = d.annotation_rows; l != nullptr; l = l->next) {
        const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
        AnnotationRow row{StringOr(r->id), StringOr(r->desc), {}};
        for (const GSList* c = r->ann_classes; c != nullptr; c = c->next)
            row.classes.push_back(GPOINTER_TO_INT(c->data));
        // The first row to list a class keeps it: a class in rows 0 and 3 gets row 0. This runs
        // before the push, when info.rows.size() is still the index this row will get. Indices
        // outside the classes are passed over.
        for (int32_t k : row.classes)
            if (k >= 0 && size_t(k) < info.classes.size() && info.classes[size_t(k)].row < 0)
                info.classes[size_t(k)].row = static_cast<int32_t>(info.rows.size());
        info.rows.push_back(std::move(row));
    }
    return info;
}

} // namespace srd
