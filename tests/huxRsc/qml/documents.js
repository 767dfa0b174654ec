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

// the visible items below item (itself included) with this object name, in
// tree order; an item counts when it and all its ancestors up to item are
// visible
function visibleItems(item, objectName) {
    var found = [];
    if (!item.visible)
        return found;
    if (item.objectName === objectName)
        found.push(item);
    for (var i = 0; i < item.children.length; ++i)
        found = found.concat(visibleItems(item.children[i], objectName));
    return found;
}

function findVisible(item, objectName) {
    var found = visibleItems(item, objectName);
    return found.length > 0 ? found[0] : null;
}

function countVisible(item, objectName) {
    return visibleItems(item, objectName).length;
}

// the first visible Text below item showing exactly text, or null
function findText(item, text) {
    if (!item.visible)
        return null;
    if (item.text === text && item.font !== undefined)
        return item;
    for (var i = 0; i < item.children.length; ++i) {
        var found = findText(item.children[i], text);
        if (found)
            return found;
    }
    return null;
}
