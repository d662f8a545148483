#include "file/load_file.h"

#include "access/update.h"
#include "file/line_grammar.h"
#include "platform/kernel_lib.h"
#include "vuzarad/scfg.h"

namespace {

// A handle of the OS abstraction layer, closed when the owner goes.
class open_file {
public:
    explicit open_file(int32_t handle) : handle_(handle) {}
    open_file(const open_file &) = delete;
    open_file &operator=(const open_file &) = delete;
    ~open_file() { close(); }

    explicit operator bool() const { return handle_ != -1; }
    int32_t get() const { return handle_; }
    void close()
    {
        if (handle_ != -1)
            (void)ax_file_close(handle_);
        handle_ = -1;
    }

private:
    int32_t handle_;
};

} // namespace

kernel_block load_file(const char *path, uint32_t *size)
{
    open_file file(ax_file_open(path, AX_O_RDONLY, 0));
    if (!file) {
        scfg_log(SCFG_LOG_INFO, "Open file failed\n");
        return {};
    }

    // A size the layer reports as 0xFFFFFFFF (too large, or unknown) leaves no room
    // for the terminating NUL in 32 bits: refused like a read that comes up short.
    const uint32_t file_size = ax_file_size(file.get());
    if (file_size == UINT32_MAX) {
        file.close();
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return {};
    }

    kernel_block text(ax_malloc(file_size + 1));
    if (!text) {
        file.close();
        scfg_log(SCFG_LOG_ERR, "Memory allocation failed\n");
        return {};
    }

    const int32_t got = ax_file_read(file.get(), text.get(), file_size);
    file.close();
    if (got < 0 || static_cast<uint32_t>(got) != file_size) {
        ax_free(text.release());
        scfg_log(SCFG_LOG_DEBUG, "read size isn't expected\n");
        return {};
    }

    text.get()[file_size] = '\0';
    if (size)
        *size = file_size;
    return text;
}

void split_lines(char *text, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        if (text[i] == '\n')
            text[i] = '\0';
}

int parse_scfg_file(const char *path)
{
    uint32_t size = 0;
    kernel_block text = load_file(path, &size);
    if (!text)
        return -1;

    char *const start = text.get();
    split_lines(start, size);

    const char *const end = start + size;
    for (char *line = start; line < end;) {
        // Parsing writes NULs into the line, so the next line's start is fixed first.
        char *next = line + strlen(line) + 1;
        cfg_pair pair;
        int result = parse_cfg_line(line, &pair);
        if (result == cfg_line_error)
            return SCFG_PARAM;
        if (result == cfg_line_pair)
            (void)scfg_update(pair.name, pair.value);
        line = next;
    }
    return 0;
}
