#pragma once
#include "meliora.h"

#include <cstdarg>

// Message forms of the error routine.
enum MessageForm {
    MSG_EMPTY = 0,
    MSG_TEXT = 1,                // the text as given
    MSG_OBJECT_TYPE = 2,         // "Audio object type is not supported (%s)", object type
    MSG_SCALE_FACTOR = 3,        // "Scale factor is out of range (%d)"
    MSG_SPECTRUM = 4,            // "Invalid spectrum coefficient - code word not found (win%d, sfb%d)"
    MSG_LFE = 5,                 // "LFE constraints are not met (%s)"
    MSG_CHANNEL_LIMIT = 6        // "Invalid channel config - number of channels shall not be greater than %d"
};

enum class MessageKind { Error, Warning, Information };

// Base of every library class but CChannel: the allocation and message callbacks of the stream and
// the per-kind message buffers.
class CAACBaseReporter {
public:
    static constexpr int kMessageSize = 256;

    CAACBaseReporter();
    virtual ~CAACBaseReporter() = default;
    CAACBaseReporter(const CAACBaseReporter&) = delete;
    CAACBaseReporter& operator=(const CAACBaseReporter&) = delete;

    // Fills the callbacks from the lookup exactly as the stream object does; classes that own
    // other reporters pass the same lookup on after filling their own.
    virtual void init_callbacks(lookup_callback lookup);

    // Formats one message of the given form into the kind's buffer and passes it to the callback.
    // For MSG_TEXT the argument is the text; MSG_OBJECT_TYPE takes the object type (int).
    void report(MessageKind kind, int form, ...);
    void report_error(const char* text) { report(MessageKind::Error, MSG_TEXT, text); }
    void report_info(const char* text) { report(MessageKind::Information, MSG_TEXT, text); }

    // The last-error text: most configuration and syntax checks write here instead of reporting.
    // Kept per thread, since streams on different threads must not overwrite each other's text.
    static void set_last_error(int form, ...);
    static const char* last_error();
    static void clear_last_error();

    const char* message(MessageKind kind) const;

    meliora_malloc_fn allocate() const { return allocate_; }
    meliora_free_fn release_memory() const { return release_; }

    // Fills the three allocation/message callbacks from a lookup (library heap and do-nothing
    // routines for what is missing).
    static void resolve_callbacks(lookup_callback lookup, meliora_malloc_fn& allocate, meliora_free_fn& release,
                                  meliora_printf_fn& err, meliora_printf_fn& wrn, meliora_printf_fn& inf);

protected:
    static void format_form(char* buffer, int form, va_list args);

    meliora_malloc_fn allocate_;
    meliora_free_fn release_;
    meliora_printf_fn err_printf_;
    meliora_printf_fn wrn_printf_;
    meliora_printf_fn inf_printf_;
    char error_text_[kMessageSize];
    char warning_text_[kMessageSize];
    char info_text_[kMessageSize];
};

// Name of an audio object type (0 to 31) for messages; "Reserved" for anything outside.
const char* audio_object_type_name(int object_type);
