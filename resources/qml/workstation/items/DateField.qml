import QtQuick 1.1
import "../../common"

// A date typed as day, month and year (dd/mm/yyyy). date() gives the date,
// or null when the texts are not a real date (the year needs four digits);
// isEmpty() tells that nothing was typed.
DateDialog {
    id: field

    function isEmpty() {
        updateFields();
        return day === "" && month === "" && year === "";
    }

    function date() {
        updateFields();
        if (!/^\d{1,2}$/.test(day) || !/^\d{1,2}$/.test(month) || !/^\d{4}$/.test(year))
            return null;
        var d = Number(day), m = Number(month), y = Number(year);
        var result = new Date(2000, 0, 1);
        result.setFullYear(y, m - 1, d);
        if (result.getFullYear() !== y || result.getMonth() !== m - 1 || result.getDate() !== d)
            return null;
        return result;
    }

    function setDate(value) {
        day = (value.getDate() < 10 ? "0" : "") + value.getDate();
        month = (value.getMonth() < 9 ? "0" : "") + (value.getMonth() + 1);
        year = "" + value.getFullYear();
    }

    height: screenProperties.dp(26)
}
