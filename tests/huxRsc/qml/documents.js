// Helpers of the QML document tests: creating a document of the copied tree
// and finding its parts.

// creates the document at path (below the tree) in parent, failing the test
// when it does not load
function create(testCase, parent, path, properties) {
    var component = Qt.createComponent(qmlTree + "/" + path);
    testCase.compare(component.status, Component.Ready, component.errorString());
    var object = component.createObject(parent, properties || {});
    testCase.verify(object !== null, "cannot create " + path);
    return object;
}

// the first item below item (itself included) with this object name
function find(item, objectName) {
    if (item.objectName === objectName)
        return item;
    for (var i = 0; i < item.children.length; ++i) {
        var found = find(item.children[i], objectName);
        if (found)
            return found;
    }
    return null;
}

// the texts of every visible Text below item, in tree order
function visibleTexts(item) {
    var texts = [];
    if (!item.visible || item.opacity === 0)
        return texts;
    if (item.text !== undefined && item.font !== undefined && item.text !== "")
        texts.push(item.text);
    for (var i = 0; i < item.children.length; ++i)
        texts = texts.concat(visibleTexts(item.children[i]));
    return texts;
}

// the first visible item below item (itself included) with this object name
function findVisible(item, objectName) {
    if (!item.visible)
        return null;
    if (item.objectName === objectName)
        return item;
    for (var i = 0; i < item.children.length; ++i) {
        var found = findVisible(item.children[i], objectName);
        if (found)
            return found;
    }
    return null;
}

// how many visible items below item carry this object name
function countVisible(item, objectName) {
    if (!item.visible)
        return 0;
    var count = item.objectName === objectName ? 1 : 0;
    for (var i = 0; i < item.children.length; ++i)
        count += countVisible(item.children[i], objectName);
    return count;
}
