#include "agent/MBus_Err.h"

namespace MBus_Err {

std::string TMODBUSErrorClass::GetErrorText(int32_t code, int32_t argument) const
{
    switch (code) {
    case -1:
        return "Ошибка инициализации агента";
    case -2:
        return "Ошибка загрузки списка обслуживаемых переменных";
    case -3:
        return "Попытка реинициализации драйвера";
    case -4:
        return "Агент не инициализирован";
    case -5:
        return "Ошибка в параметрах вызова функции";
    case -6:
        return "Отмена действия пользователем";
    case -7:
        return "Не возможно заблокировать разделяемый буфер с данными";
    case -8:
        return "Внутренняя ошибка модуля";
    case -9:
        return "Дублирование обслуживаемой переменной. ID=" + std::to_string(argument);
    case -10:
        return "Ошибка конвертации данных переменной. ID=" + std::to_string(argument);
    case -13:
        return "Ошибка в файле расширенной конфигурации.";
    }
    return T_Errors::TBasicErrorClass::GetErrorText(code, argument);
}

}  // namespace MBus_Err
