// Sets (or, with null, unsets) an environment variable for one scope, and puts the old value back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class scopedenv {
public:
    scopedenv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~scopedenv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    scopedenv(const scopedenv&) = delete;
    scopedenv& operator=(const scopedenv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};
