#include "kit/dialogs/TagSelector.h"

namespace TagSelector {

namespace {

TagSelectDialog::TLook AgentLook()
{
    TagSelectDialog::TLook look;
    look.TypeCaptions = {QStringLiteral("Измерения"), QStringLiteral("Состояния"), QStringLiteral("Сообщения")};
    look.Frame = TagSelectDialog::TLook::TFrame{
        QStringLiteral("Используя это диалоговое окно Вы можете выбирать требуемые теги или переменные, "
                       "определенные в Вашем проекте. Для удобства работы предусмотрен фильтр "
                       "переменных/тегов по типам."),
        QStringLiteral(" Выбирать из "), QStringLiteral(" Список групп "), QStringLiteral(" Фильтровать по типам "),
        QStringLiteral(" Теги/переменные в группе ")};
    look.FirstEntries = true;
    return look;
}

}  // namespace

TTagSelectDialog::TTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, const std::string& preselected)
    : TagSelectDialog::TTagSelectDialog(owner, options, preselected, AgentLook())
{
}

bool ExecuteTagSelectDialog(QWidget* owner, const TTagSelectOptions& options, std::string& names)
{
    TTagSelectDialog dialog(owner, options, names);
    return dialog.Execute(names);
}

}  // namespace TagSelector
