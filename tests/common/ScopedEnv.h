#pragma once
// An environment variable changed for one scope. What it was, unset included, comes back when
// the scope ends, also when a failed assertion leaves it early.
#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <utility>

class ScopedEnv {
public:
  // Sets the variable to `value`, or unsets it with none.
  ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) was_ = qgetenv(name);
    set(std::move(value));
  }
  ~ScopedEnv() { set(was_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::optional<QByteArray>& value) const {
    if (value)
      qputenv(name_, *value);
    else
      qunsetenv(name_);
  }

private:
  const char* name_;
  std::optional<QByteArray> was_;
};
