#pragma once
// The one error type of the game. It carries the classic run-time error
// number, a description and the source that raised it, so that every
// "number - description" box the game shows can be built from it, and for
// the few causes a player can act on the plain words that box shows instead.
#include <QString>
#include <cstdint>
#include <exception>
#include <string>

namespace ErrNum {
constexpr int32_t InvalidProcedureCall = 5;
constexpr int32_t Overflow = 6;
constexpr int32_t SubscriptOutOfRange = 9;
constexpr int32_t DivisionByZero = 11;
constexpr int32_t TypeMismatch = 13;
constexpr int32_t ObjectRequired = 424;
constexpr int32_t ObjectVariableNotSet = 91;
constexpr int32_t InvalidUseOfNull = 94;
constexpr int32_t DuplicateKey = 457;
constexpr int32_t ProviderInvalidArgument = 3001;
constexpr int32_t ProviderNoCurrentRecord = 3021;
constexpr int32_t ProviderItemNotFound = 3265;
constexpr int32_t ProviderError = -2147467259;  // the provider's generic failure
}  // namespace ErrNum

class BMError : public std::exception {
public:
    BMError(int32_t number, QString description, QString source = QStringLiteral("Brindlemoor"));

    int32_t Number() const { return number_; }
    const QString& Description() const { return description_; }
    const QString& Source() const { return source_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // What the player is told instead of the number and the description,
    // for an error whose cause the player can act on (the disk is full, the
    // data file missing or its content damaged); empty for every other
    // error, whose box shows number and description.
    const QString& PlainWords() const { return plainWords_; }
    BMError& SetPlainWords(QString words) {
        plainWords_ = std::move(words);
        return *this;
    }
    // The plain words, or else the sentence given with the description in
    // its %1: what a line that tells a refusal says.
    QString PlainWordsOr(const QString& sentence) const {
        return plainWords_.isEmpty() ? sentence.arg(description_) : plainWords_;
    }

    // The standard errors, with their usual descriptions.
    static BMError Overflow(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError DivisionByZero(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError TypeMismatch(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError InvalidUseOfNull(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError DuplicateKey(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError InvalidProcedureCall(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError SubscriptOutOfRange(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError ProviderInvalidArgument(const QString& source = QStringLiteral("Brindlemoor"));
    static BMError ObjectVariableNotSet(const QString& source = QStringLiteral("Brindlemoor"));

private:
    int32_t number_;
    QString description_;
    QString source_;
    QString plainWords_;
    std::string what_;
};
