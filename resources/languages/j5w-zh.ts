<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
  <context>
    <name>huxTelvoraClientInitDialog</name>
    <message>
      <source>New Session</source>
      <translation>新会话</translation>
    </message>
    <message>
      <source>Existing Session</source>
      <translation>已打开的会话</translation>
    </message>
    <message>
      <source>ID:</source>
      <translation>ID</translation>
    </message>
    <message>
      <source>Show advanced settings</source>
      <translation>显示高级参数</translation>
    </message>
    <message>
      <source>Connection Settings</source>
      <translation>连接参数</translation>
    </message>
    <message>
      <source>Host to connect to:</source>
      <translation>主机</translation>
    </message>
    <message>
      <source>Port to connect to:</source>
      <translation>端口</translation>
    </message>
    <message>
      <source>Frame rate</source>
      <translation>每秒图片数</translation>
    </message>
    <message>
      <source>Bandwidth</source>
      <translation>带宽</translation>
    </message>
    <message>
      <source>Connection Log</source>
      <translation>连接面板</translation>
    </message>
    <message>
      <source>About</source>
      <translation>关于</translation>
    </message>
    <message>
      <source>Connect</source>
      <translation>连接</translation>
    </message>
    <message>
      <source>Quit</source>
      <translation>退出</translation>
    </message>
  </context>
  <context>
    <name>huxTelvoraClientWidgetBase</name>
    <message>
      <source>Session ID - %1</source>
      <translation>ID 会话 - %1</translation>
    </message>
  </context>
  <context>
    <name>PatientBrowser</name>
    <message>
      <source>Name</source>
      <translation>姓名</translation>
    </message>
    <message>
      <source>(UNKNOWN)</source>
      <translation>(未知)</translation>
    </message>
  </context>
  <context>
    <name>QueryToolbar</name>
    <message>
      <source>Search</source>
      <translation>搜索</translation>
    </message>
    <message>
      <source>Browse...</source>
      <translation>浏览...</translation>
    </message>
    <message>
      <source>Name: </source>
      <translation>姓名：</translation>
    </message>
    <message>
      <source>Born: </source>
      <translation>出生：</translation>
    </message>
    <message>
      <source>ID: </source>
      <translation>ID：</translation>
    </message>
  </context>
  <context>
    <name>SearchBox</name>
    <message>
      <source>Enter patient name...</source>
      <translation>输入患者姓名...</translation>
    </message>
  </context>
  <context>
    <name>LoadingIndicator</name>
    <message>
      <source>Loading</source>
      <translation>加载中</translation>
    </message>
  </context>
  <context>
    <name>SeriesDelegate2</name>
    <message>
      <source>Modality:</source>
      <translation>模态：</translation>
    </message>
    <message>
      <source>Date:</source>
      <translation>日期：</translation>
    </message>
    <message>
      <source>Study:</source>
      <translation>检查：</translation>
    </message>
    <message>
      <source>Series:</source>
      <translation>序列：</translation>
    </message>
  </context>
  <context>
    <name>TouchlessMenuWithSwipeInteraction</name>
    <message>
      <source>Exit</source>
      <translation>退出</translation>
    </message>
  </context>
</TS>
