#pragma once
// The online window over a small data file, with a loaded character, and
// its controls found by name.
#include "chars_fixture.h"
#include "online_fakes.h"
#include "datastore/bmdb.h"
#include "model/player.h"
#include "online/frmupload.h"
#include "shell/mdlmain.h"
#include "support/fixture_db.h"
#include "support/qt_print.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>

class OnlineWindowTest : public ::testing::Test {
protected:
    // Enough content for a character with items and spells.
    FixtureDb fixture{CharacterContent()};

    void SetUp() override {
        IsolateSettings();
        fixture.Open();
        mdlMain::SetProgramFolder(QFileInfo(fixture.Path()).absolutePath());
        auto p = std::make_shared<clsPlayer>();
        p->SetPlayerName(QStringLiteral("Aldric"));
        p->SetPlayerNum(fixture.Db().Player_Update(p));
        CurrentPlayer() = p;
    }

    frmUpload* W() { return frmUpload::Instance(); }
    template <typename T>
    T* C(const QString& name) {
        T* c = FindControl<T>(W(), name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    void Click(const char* name) { LeftClick(C<QPushButton>(QString::fromLatin1(name))); }
    QString Log() { return C<QTextEdit>(QStringLiteral("lblStatus"))->toPlainText(); }
};
