/*
 * Builds the game's error values. Each carries a number, a description and the source that raised
 * it. Each named factory pairs one ErrNum with its fixed description, so callers give only the
 * source.
 */
#include "model/bmerror.h"

BMError::BMError(int32_t number, QString description, QString source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
    // The text is the number, " - ", then the description. It is built once and kept as a
    // std::string member, so it lives as long as the error does.
    what_ = (QString::number(number_) + QStringLiteral(" - ") + description_).toStdString();
}

// Errors of one kind differ only in their source.
BMError BMError::Overflow(const QString& s) { return BMError(ErrNum::Overflow, QStringLiteral("Overflow"), s); }
BMError BMError::DivisionByZero(const QString& s) { return BMError(ErrNum::DivisionByZero, QStringLiteral("Division by zero"), s); }
BMError BMError::TypeMismatch(const QString& s) { return BMError(ErrNum::TypeMismatch, QStringLiteral("Type mismatch"), s); }
BMError BMError::InvalidUseOfNull(const QString& s) { return BMError(ErrNum::InvalidUseOfNull, QStringLiteral("Invalid use of Null"), s); }
BMError BMError::DuplicateKey(const QString& s) {
    return BMError(ErrNum::DuplicateKey, QStringLiteral("This key is already associated with an element of this collection"), s);
}
BMError BMError::InvalidProcedureCall(const QString& s) {
    return BMError(ErrNum::InvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"), s);
}
BMError BMError::SubscriptOutOfRange(const QString& s) {
    return BMError(ErrNum::SubscriptOutOfRange, QStringLiteral("Subscript out of range"), s);
}
BMError BMError::ObjectVariableNotSet(const QString& s) {
    return BMError(ErrNum::ObjectVariableNotSet, QStringLiteral("Object variable or With block variable not set"), s);
}
BMError BMError::ProviderInvalidArgument(const QString& s) {
    return BMError(ErrNum::ProviderInvalidArgument,
                   QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."),
                   s);
}
