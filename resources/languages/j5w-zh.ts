<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
    <context>
        <name>AdvancedSearch</name>
        <message>
            <source>Invalid date of birth (dd/mm/yyyy)</source>
            <translation>出生日期无效（dd/mm/yyyy）</translation>
        </message>
        <message>
            <source>Patient name</source>
            <translation>患者姓名</translation>
        </message>
        <message>
            <source>Patient ID</source>
            <translation>患者 ID</translation>
        </message>
        <message>
            <source>Study description</source>
            <translation>检查描述</translation>
        </message>
        <message>
            <source>Date of birth (dd/mm/yyyy)</source>
            <translation>出生日期（dd/mm/yyyy）</translation>
        </message>
        <message>
            <source>Modalities</source>
            <translation>模态</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>搜索</translation>
        </message>
    </context>
    <context>
        <name>AnnotationToolbox</name>
        <message>
            <source>Annotations</source>
            <translation>标注</translation>
        </message>
    </context>
    <context>
        <name>ExamDateRange</name>
        <message>
            <source>Invalid number of days</source>
            <translation>天数无效</translation>
        </message>
        <message>
            <source>Invalid exam date (dd/mm/yyyy)</source>
            <translation>检查日期无效（dd/mm/yyyy）</translation>
        </message>
        <message>
            <source>Exam date within</source>
            <translation>检查日期在</translation>
        </message>
        <message>
            <source>days of</source>
            <translation>天以内，基准日期：</translation>
        </message>
    </context>
    <context>
        <name>FetchStudyWidget</name>
        <message>
            <source>PACS could not be reached</source>
            <translation>无法连接 PACS</translation>
        </message>
        <message>
            <source>All series failed</source>
            <translation>所有序列均获取失败</translation>
        </message>
        <message>
            <source>Fetching series</source>
            <translation>正在获取序列</translation>
        </message>
        <message>
            <source>Fetching&lt;br&gt;about to start</source>
            <translation>即将&lt;br&gt;开始获取</translation>
        </message>
        <message>
            <source>More series&lt;br&gt;available</source>
            <translation>还有更多&lt;br&gt;序列可获取</translation>
        </message>
        <message>
            <source>Select to fetch</source>
            <translation>选择以获取</translation>
        </message>
        <message>
            <source>Unsupported series:</source>
            <translation>不支持的序列：</translation>
        </message>
        <message>
            <source>Failed series:</source>
            <translation>获取失败的序列：</translation>
        </message>
    </context>
    <context>
        <name>FuseDialog</name>
        <message>
            <source>Replace</source>
            <translation>替换</translation>
        </message>
        <message>
            <source>Fuse</source>
            <translation>融合</translation>
        </message>
    </context>
    <context>
        <name>JobManagerToolbox</name>
        <message>
            <source>Jobs</source>
            <translation>任务</translation>
        </message>
    </context>
    <context>
        <name>KelvoMenu</name>
        <message>
            <source>Unlock</source>
            <translation>解锁</translation>
        </message>
        <message>
            <source>Lock</source>
            <translation>锁定</translation>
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
        <name>MainMenuChoices</name>
        <message>
            <source>Browse studies 
 &amp; series</source>
            <translation>浏览检查 
 和序列</translation>
        </message>
        <message>
            <source>Reformat</source>
            <translation>重建</translation>
        </message>
        <message>
            <source>Presets</source>
            <translation>预设</translation>
        </message>
    </context>
    <context>
        <name>MenuColumn</name>
        <message>
            <source>Studies</source>
            <translation>检查</translation>
        </message>
        <message>
            <source>Reformat</source>
            <translation>重建</translation>
        </message>
        <message>
            <source>Presets</source>
            <translation>预设</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>退出</translation>
        </message>
    </context>
    <context>
        <name>MeshToolbox</name>
        <message>
            <source>Meshes</source>
            <translation>网格</translation>
        </message>
    </context>
    <context>
        <name>ModalitySelector</name>
        <message>
            <source>All</source>
            <translation>全部</translation>
        </message>
        <message>
            <source>Other</source>
            <translation>其他</translation>
        </message>
    </context>
    <context>
        <name>PatientBrowser</name>
        <message>
            <source>Search name/IPP</source>
            <translation>搜索姓名/患者 ID</translation>
        </message>
    </context>
    <context>
        <name>PatientBrowserDelegate</name>
        <message>
            <source>Name</source>
            <translation>姓名</translation>
        </message>
        <message>
            <source>(UNKNOWN)</source>
            <translation>（未知）</translation>
        </message>
    </context>
    <context>
        <name>PatientHeader</name>
        <message>
            <source>No patient selected</source>
            <translation>未选择患者</translation>
        </message>
    </context>
    <context>
        <name>PatientList</name>
        <message>
            <source>Name</source>
            <translation>姓名</translation>
        </message>
        <message>
            <source>Birth date</source>
            <translation>出生日期</translation>
        </message>
        <message>
            <source>Latest exam</source>
            <translation>最近检查</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Location</source>
            <translation>位置</translation>
        </message>
        <message>
            <source>Favourites</source>
            <translation>收藏</translation>
        </message>
        <message>
            <source>Exams</source>
            <translation>检查数</translation>
        </message>
        <message>
            <source>Scheduled date</source>
            <translation>预约日期</translation>
        </message>
        <message>
            <source>Physician</source>
            <translation>医生</translation>
        </message>
        <message>
            <source>Room</source>
            <translation>房间</translation>
        </message>
        <message>
            <source>No patient found</source>
            <translation>未找到患者</translation>
        </message>
    </context>
    <context>
        <name>PatientSearch</name>
        <message>
            <source>Advanced search</source>
            <translation>高级搜索</translation>
        </message>
    </context>
    <context>
        <name>PatientSessionToolbox</name>
        <message>
            <source>Sessions</source>
            <translation>会话</translation>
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
        <message>
            <source>(UNKNOWN)</source>
            <translation>（未知）</translation>
        </message>
    </context>
    <context>
        <name>QuitHeader</name>
        <message>
            <source>Quit Kelvo?</source>
            <translation>退出 Kelvo？</translation>
        </message>
    </context>
    <context>
        <name>QuitWidget</name>
        <message>
            <source>Quit</source>
            <translation>退出</translation>
        </message>
    </context>
    <context>
        <name>ReportDelegate</name>
        <message>
            <source>Report</source>
            <translation>报告</translation>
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
        <name>SelectPatientHeader</name>
        <message>
            <source>Select patient - Room </source>
            <translation>选择患者 - 房间 </translation>
        </message>
        <message>
            <source>Select patient - All rooms</source>
            <translation>选择患者 - 所有房间</translation>
        </message>
    </context>
    <context>
        <name>SeriesDelegate</name>
        <message>
            <source>slices</source>
            <translation>层</translation>
        </message>
        <message>
            <source>local</source>
            <translation>本地</translation>
        </message>
        <message>
            <source>remote</source>
            <translation>远程</translation>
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
        <message>
            <source> slices</source>
            <translation> 层</translation>
        </message>
        <message>
            <source> subseries</source>
            <translation> 个子序列</translation>
        </message>
        <message>
            <source>suspended</source>
            <translation>已暂停</translation>
        </message>
        <message>
            <source>downloading</source>
            <translation>下载中</translation>
        </message>
    </context>
    <context>
        <name>SlideButton</name>
        <message>
            <source>Slide</source>
            <translation>滑动</translation>
        </message>
    </context>
    <context>
        <name>StudyDelegate</name>
        <message>
            <source>Presentation states</source>
            <translation>呈现状态</translation>
        </message>
    </context>
    <context>
        <name>SubseriesDelegate</name>
        <message>
            <source>Sub-series %1</source>
            <translation>子序列 %1</translation>
        </message>
    </context>
    <context>
        <name>TouchKeyboard</name>
        <message>
            <source>Enter</source>
            <translation>回车</translation>
        </message>
        <message>
            <source>Space</source>
            <translation>空格</translation>
        </message>
    </context>
    <context>
        <name>UserLoginWidget</name>
        <message>
            <source>Welcome to %1

Please log in</source>
            <translation>欢迎使用 %1

请登录</translation>
        </message>
        <message>
            <source>User login</source>
            <translation>用户名</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
        </message>
        <message>
            <source>Log in</source>
            <translation>登录</translation>
        </message>
        <message>
            <source>Login and/or password invalid</source>
            <translation>用户名或密码无效</translation>
        </message>
        <message>
            <source>User not authorized</source>
            <translation>用户未获授权</translation>
        </message>
    </context>
    <context>
        <name>WorklistWidget</name>
        <message>
            <source>All OK</source>
            <translation>一切正常</translation>
        </message>
        <message>
            <source>PATIENT VERIFICATION NEEDED</source>
            <translation>需要核实患者身份</translation>
        </message>
        <message>
            <source>NO DATA FOUND ON PACS</source>
            <translation>PACS 上未找到数据</translation>
        </message>
        <message>
            <source>(UNKNOWN)</source>
            <translation>（未知）</translation>
        </message>
        <message>
            <source>No patient ID</source>
            <translation>无患者 ID</translation>
        </message>
        <message>
            <source>Time: </source>
            <translation>时间：</translation>
        </message>
        <message>
            <source>Duration: </source>
            <translation>时长：</translation>
        </message>
        <message>
            <source>Room: </source>
            <translation>房间：</translation>
        </message>
        <message>
            <source>Surgeon: </source>
            <translation>外科医生：</translation>
        </message>
        <message>
            <source>Status:</source>
            <translation>状态：</translation>
        </message>
    </context>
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
        <message>
            <source>A viewer joined this session (%1 watching)</source>
            <translation>有一位观看者加入了此会话（%1 人正在观看）</translation>
        </message>
        <message>
            <source>A viewer left this session (%1 watching)</source>
            <translation>有一位观看者离开了此会话（%1 人正在观看）</translation>
        </message>
    </context>
</TS>
