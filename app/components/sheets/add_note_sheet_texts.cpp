/*
 * Holds the note sheet's texts in two fixed sets, English and Russian. `of` returns one of them by
 * reference. The colour names must stay in palette order, because the sheet names its circles by
 * position.
 */
#include "components/sheets/add_note_sheet_texts.h"

namespace karvo {

namespace {

AddNoteSheetTexts english()
{
    AddNoteSheetTexts t;
    t.newNote = QStringLiteral("New note");
    t.editNote = QStringLiteral("Edit note");
    t.subjectHint = QStringLiteral("Subject");
    t.textHint = QStringLiteral("Write something...");
    t.save = QStringLiteral("Save");
    t.noColor = QStringLiteral("No color");
    t.colorNames = {QStringLiteral("Green"), QStringLiteral("Blue"), QStringLiteral("Orange"),
                    QStringLiteral("Purple"), QStringLiteral("Yellow")};
    return t;
}

AddNoteSheetTexts russian()
{
    AddNoteSheetTexts t;
    t.newNote = QStringLiteral("Новая запись");
    t.editNote = QStringLiteral("Редактировать запись");
    t.subjectHint = QStringLiteral("Тема");
    t.textHint = QStringLiteral("Напишите что-нибудь...");
    t.save = QStringLiteral("Сохранить");
    t.noColor = QStringLiteral("Без цвета");
    t.colorNames = {QStringLiteral("Зелёный"), QStringLiteral("Голубой"),
                    QStringLiteral("Оранжевый"), QStringLiteral("Фиолетовый"),
                    QStringLiteral("Жёлтый")};
    return t;
}

} // namespace

const AddNoteSheetTexts &AddNoteSheetTexts::of(UiLanguage language)
{
    // Function-local statics are built on the first call and live for the rest of the program, so
    // the returned references stay valid.
    static const AddNoteSheetTexts en = english();
    static const AddNoteSheetTexts ru = russian();
    // Any language other than Russian gets the English texts.
    return language == UiLanguage::russian ? ru : en;
}

} // namespace karvo
