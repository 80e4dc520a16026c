// Tokens of a resource script after preprocessing: comments gone, #include spliced in,
// #define names replaced by their values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rc/rc.h"

namespace rc {

// Thrown inside the compiler and turned into a Diagnostic at its edge.
struct CompileError : std::runtime_error {
    CompileError(std::string file_, int line_, const std::string& reason)
        : std::runtime_error(reason), file(std::move(file_)), line(line_)
    {
    }
    std::string file;
    int line;
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;    // identifier as written, string contents, punctuation character
    int64_t number = 0;  // for numbers
    std::shared_ptr<const std::string> file;
    int line = 0;
    bool glued = false;  // an identifier with '(' right after it

    bool Is(char punct) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == punct; }
    // Case-insensitive keyword test for identifiers.
    bool IsWord(std::string_view word) const;
};

// Turns a script into tokens. Files it includes are read through the options' reader,
// relative to the including file's folder first.
std::vector<Token> Preprocess(std::string_view text, const std::string& fileName, const Options& options);

std::string UpperCase(std::string_view text);

}  // namespace rc
